#include "records/whole_file.h"

#include "run/unexpected_failure.h"

namespace horvil {

platform::TextStatus WriteWholeFile(platform::Files& files, std::string_view path,
                                    std::string_view content) {
    const platform::FileResult<platform::FileHandle> opened =
        files.Open(path, platform::OpenMode::replace);
    if (!opened) {
        return FileFailure("create", path, opened.error());
    }
    if (const platform::FileStatus written = files.Write(opened.value(), content); !written) {
        // Not closed: a close would put the part written in place. The end of
        // the program start drops a replacement that was never closed.
        return FileFailure("write", path, written.error());
    }
    return StepOf(files.Close(opened.value()), "write", path);
}

}  // namespace horvil
