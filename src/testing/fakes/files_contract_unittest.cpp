// The files fake held to the simulated PC's files: the same cases run
// against InMemoryFiles and against SimFiles over drive folders C and D in
// a temporary folder, so the fake cannot drift from the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/sim/dos/sim_files.h"
#include "testing/fakes/fake_gate.h"
#include "testing/fakes/in_memory_files.h"
#include "testing/programs/host_folders.h"

namespace horvil::platform {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// FileError. With it, a failed comparison of two FileError values prints their texts.
inline void PrintTo(FileError error, std::ostream* out) {
    *out << FileErrorText(error);
}
}  // namespace horvil::platform

namespace horvil::testing {
namespace {

namespace fs = std::filesystem;
using platform::FileError;
using platform::FileHandle;
using platform::OpenMode;

// The fake with drives C: and D:.
class FakeFiles {
public:
    // Only D: is added here. The cases use C: straight away, so InMemoryFiles has to start with
    // that drive and with C: as the current one.
    FakeFiles() { files_.AddDrive('D'); }
    platform::Files& files() { return files_; }
    void AddDirectory(std::string_view path) { files_.AddDirectory(path); }
    void Put(std::string_view path, std::string_view content) { files_.Put(path, content); }
    // The next write (or commit) fails with `error`.
    void FailNextWrite(FileError error) { files_.FailNext(FileOperation::write, error); }
    void FailNextCommit(FileError error) { files_.FailNext(FileOperation::commit, error); }
    // Every file as "C:\Dir\Name" in its own spelling.
    std::vector<std::string> Listing() const {
        std::vector<std::string> paths = files_.Paths();
        // The cases compare the listing with a literal vector, so the order must be fixed. It is
        // byte order, in which capitals come before small letters: "C:\NEW.RPT" stands before
        // "C:\Report.Rpt".
        std::sort(paths.begin(), paths.end());
        return paths;
    }

private:
    // Declared before files_ because members are built in this order, and files_ is given
    // gate_.gate when it is built.
    FakeGate gate_;
    InMemoryFiles files_{gate_.gate};
};

// The machine's files over the drive folders C and D.
class MachineFiles {
public:
    // The drive map has to be filled before SimFiles can be built from it, which is why files_ is
    // an optional that gets its value at the end of this constructor. From then on files() and
    // FailNext can dereference it without a check.
    MachineFiles() {
        sim::Drives drives;
        for (char drive : {'C', 'D'}) {
            fs::create_directories(DriveFolder(drive));
            drives.MapFolder(drive, DriveFolder(drive));
        }
        files_.emplace(gate_.gate, std::move(drives));
    }
    platform::Files& files() { return *files_; }
    void AddDirectory(std::string_view path) { fs::create_directories(HostPath(path)); }
    // The next file operation, the write (or commit) the case makes, fails.
    void FailNextWrite(FileError error) { FailNext(error); }
    // The same as FailNextWrite: the fault is tied to the next counted operation, not to its kind.
    // A case must therefore arm it directly before the call that should fail, or another operation
    // takes the error.
    void FailNextCommit(FileError error) { FailNext(error); }
    // Every host file of drive C:, hidden ones included (a temporary left).
    std::vector<std::string> HostNames() const {
        std::vector<std::string> names;
        // This iterator does not go down into folders, and it adds folders as well as files. It
        // reads the host folder itself, so it shows what the simulated files might hide.
        for (const auto& entry : fs::directory_iterator(DriveFolder('C'))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes the host file directly, past SimFiles, and makes the folders above it on the way. The
    // path is used as spelt, so on a host with case-sensitive names a second spelling would make a
    // second file. The stream is a temporary that closes at the end of its statement, so the
    // content is on the host before the case goes on.
    void Put(std::string_view path, std::string_view content) {
        const fs::path host = HostPath(path);
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary | std::ios::trunc) << content;
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> paths;
        for (char drive : {'C', 'D'}) {
            const fs::path root = DriveFolder(drive);
            for (const auto& entry : fs::recursive_directory_iterator(root)) {
                // Folders are walked but not listed, so an empty directory leaves no trace here. A
                // file drives/C/Y2K/A.TXT becomes the relative "Y2K/A.TXT" and then
                // "C:\Y2K\A.TXT", the form FakeFiles gives.
                if (entry.is_regular_file()) {
                    std::string relative = entry.path().lexically_relative(root).string();
                    std::replace(relative.begin(), relative.end(), '/', '\\');
                    paths.push_back(std::string(1, drive) + ":\\" + relative);
                }
            }
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

private:
    // Faults are set by operation number: with 12 operations counted so far, the fault is put on
    // number 13.
    void FailNext(FileError error) { files_->faults().FailAt(files_->faults().count() + 1, error); }
    fs::path DriveFolder(char drive) const {
        return folder_.path() / "drives" / std::string(1, drive);
    }
    // "C:\Y2K\A.TXT" as the host file it names, spelt as written.
    fs::path HostPath(std::string_view path) const {
        // Drops the three characters "C:\", so the path must be absolute and carry its drive.
        // "C:\Y2K\A.TXT" gives "Y2K/A.TXT" below the folder C. The drive letter is used as written
        // and must be a capital to match the folders made in the constructor.
        std::string rest(path.substr(3));
        std::replace(rest.begin(), rest.end(), '\\', '/');
        return DriveFolder(path[0]) / rest;
    }

    // Declared first so that it is destroyed last, after files_ has gone. The constructor also
    // needs it, since DriveFolder builds its paths from it.
    test_support::TemporaryFolder folder_{"horvil-files"};
    FakeGate gate_;
    std::optional<sim::SimFiles> files_;
};

// A result as one comparable text: "=" and the value, or "!" and the error.
std::string Outcome(const platform::FileStatus& status) {
    // A status has no value, so success is "=" alone. An empty string read from a file gives the
    // same text through the next overload.
    return status ? "=" : "!" + std::string(FileErrorText(status.error()));
}
// The leading mark keeps content and errors apart, even for a file whose content happens to be the
// text of an error.
std::string Outcome(const platform::FileResult<std::string>& result) {
    return result ? "=" + result.value() : "!" + std::string(FileErrorText(result.error()));
}
// The handle's number is left out, since the cases that use this overload expect the open to fail.
std::string Outcome(const platform::FileResult<FileHandle>& result) {
    return result ? "=handle" : "!" + std::string(FileErrorText(result.error()));
}
std::string Failed(FileError error) {
    return "!" + std::string(FileErrorText(error));
}

// Each test gets a new fixture and so a new subject, with no files and the root of C: as the
// current directory. A Subject must offer files, Put, AddDirectory, FailNextWrite, FailNextCommit
// and Listing. As the base class depends on the template parameter, the tests have to reach its
// members through this->.
template <typename Subject>
class FilesContract : public ::testing::Test {
protected:
    platform::Files& files() { return subject.files(); }

    // The whole content of a file read through Read, or the error.
    platform::FileResult<std::string> ReadAll(std::string_view path) {
        auto handle = files().Open(path, OpenMode::input);
        if (!handle) {
            return handle.error();
        }
        std::string content;
        for (;;) {
            // The small count makes longer content take several reads, which tests that the
            // position moves on: the 10 bytes of "new report" cannot come in one call. An empty
            // result, not a short one, marks the end.
            auto bytes = files().Read(handle.value(), 7);
            if (!bytes) {
                return bytes.error();
            }
            if (bytes.value().empty()) {
                break;
            }
            content += bytes.value();
        }
        if (auto closed = files().Close(handle.value()); !closed) {
            return closed.error();
        }
        return content;
    }
    // Opens, writes and closes.
    platform::FileStatus WriteAll(std::string_view path, std::string_view bytes,
                                  OpenMode mode = OpenMode::output) {
        // The result of Close is part of the outcome, because a replacement is put in place only
        // then and can still fail there.
        auto handle = files().Open(path, mode);
        if (!handle) {
            return handle.error();
        }
        if (auto written = files().Write(handle.value(), bytes); !written) {
            // The write's error is the one the case is about.
            platform::IgnoreResult(files().Close(handle.value()));
            return written.error();
        }
        return files().Close(handle.value());
    }
    // Every line ReadLine gives, up to its end.
    std::vector<std::string> Lines(std::string_view path) {
        std::vector<std::string> lines;
        auto handle = files().Open(path, OpenMode::input);
        // The ASSERT macros work only in functions that return void, so this expects, then leaves
        // by hand when there is no handle to read from.
        EXPECT_TRUE(handle) << path;
        if (!handle) {
            return lines;
        }
        // The bound stops a reader that never reports its end from hanging the test. No case has
        // more than four lines.
        for (int i = 0; i < 20; ++i) {
            auto line = files().ReadLine(handle.value());
            EXPECT_TRUE(line);
            // Two different things stop the loop: a failed result, already reported by the line
            // above, and a good result holding an empty optional, which is the end of the text. An
            // empty line is a string of length zero and does not stop it.
            if (!line || !line.value()) {
                break;
            }
            lines.push_back(*line.value());
        }
        EXPECT_FALSE(files().ReadLine(handle.value()).value()) << "the end stays the end";
        EXPECT_TRUE(files().Close(handle.value()));
        return lines;
    }

    Subject subject;
};

using Subjects = ::testing::Types<FakeFiles, MachineFiles>;
// Every TYPED_TEST below is built and run once for each type in Subjects, so a case that only one
// of them passes shows where the two differ.
TYPED_TEST_SUITE(FilesContract, Subjects);

// The names carry no drive or directory and so resolve to the root of C:. Each file is reached in
// several spellings, and the listing at the end shows that the one which created it stays:
// "Fresh.Txt", not "FRESH.TXT".
TYPED_TEST(FilesContract, OutputAppendAndCreateNew) {
    this->subject.Put("C:\\OLD.TXT", "old content");
    EXPECT_EQ(Outcome(this->WriteAll("old.txt", "new")), "=") << "output truncates";
    EXPECT_EQ(Outcome(this->ReadAll("OLD.TXT")), "=new");
    EXPECT_EQ(Outcome(this->WriteAll("OLD.TXT", "+more", OpenMode::append)), "=");
    EXPECT_EQ(Outcome(this->ReadAll("OLD.TXT")), "=new+more");
    EXPECT_EQ(Outcome(this->WriteAll("APPENDED.TXT", "first", OpenMode::append)), "=")
        << "append creates a missing file";
    EXPECT_EQ(Outcome(this->ReadAll("APPENDED.TXT")), "=first");
    EXPECT_EQ(Outcome(this->WriteAll("Fresh.Txt", "fresh", OpenMode::createNew)), "=");
    EXPECT_EQ(Outcome(this->WriteAll("FRESH.TXT", "again", OpenMode::createNew)),
              Failed(FileError::fileExists));
    EXPECT_EQ(Outcome(this->ReadAll("fresh.txt")), "=fresh");
    EXPECT_EQ(this->subject.Listing(),
              (std::vector<std::string>{"C:\\APPENDED.TXT", "C:\\Fresh.Txt", "C:\\OLD.TXT"}));
}

// One replacement goes over an existing file and one makes a new name. While they are open, a
// reader sees the old content of the first and no file at all for the second.
TYPED_TEST(FilesContract, ReplaceKeepsTheOldFileUntilClose) {
    this->subject.Put("C:\\Report.Rpt", "old report");
    auto& files = this->files();
    auto replaced = files.Open("REPORT.RPT", OpenMode::replace);
    auto created = files.Open("NEW.RPT", OpenMode::replace);
    ASSERT_TRUE(replaced && created);
    ASSERT_TRUE(files.Write(replaced.value(), "new "));
    ASSERT_TRUE(files.Write(replaced.value(), "report"));
    EXPECT_EQ(Outcome(this->ReadAll("report.rpt")), "=old report");
    EXPECT_EQ(Outcome(this->ReadAll("NEW.RPT")), Failed(FileError::fileNotFound));
    // A replacement handle can only be written. These two refusals are not failures of the
    // replacement itself: the closes below still succeed and the new content is put in place.
    EXPECT_EQ(files.AppendRecord(replaced.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.Read(replaced.value(), 1).error(), FileError::accessDenied);
    ASSERT_TRUE(files.Close(replaced.value()));
    ASSERT_TRUE(files.Close(created.value()));
    EXPECT_EQ(Outcome(this->ReadAll("REPORT.RPT")), "=new report");
    // Nothing was written through this handle, yet its close creates the file, with no content.
    EXPECT_EQ(Outcome(this->ReadAll("NEW.RPT")), "=");
    EXPECT_EQ(this->subject.Listing(), (std::vector<std::string>{"C:\\NEW.RPT", "C:\\Report.Rpt"}));
}

// A full disk or an I/O error on the way spoils a replacement: its close
// fails with the first failure, the old file stays whole, and the part that
// was written never takes its place, even after later writes that went well.
TYPED_TEST(FilesContract, AReplacementWhoseWriteOrCommitFailedIsNeverPutInPlace) {
    struct Case {
        const char* name;
        bool commit;
        FileError error;
    };
    for (const Case c : {Case{"write, disk full", false, FileError::diskFull},
                         Case{"write, I/O error", false, FileError::ioError},
                         Case{"commit, disk full", true, FileError::diskFull},
                         Case{"commit, I/O error", true, FileError::ioError}}) {
        SCOPED_TRACE(c.name);
        // The four cases share one subject, so each must set its own start: the round before ended
        // by replacing this file with "a whole new one".
        this->subject.Put("C:\\AUTOEXEC.BAT", "the machine's own");
        auto& files = this->files();
        auto replaced = files.Open("AUTOEXEC.BAT", OpenMode::replace);
        auto created = files.Open("NEW.BAT", OpenMode::replace);
        ASSERT_TRUE(replaced && created);
        ASSERT_TRUE(files.Write(replaced.value(), "generated "));
        ASSERT_TRUE(files.Write(created.value(), "generated "));
        // The fault is armed anew for each handle, right before the call that should fail, because
        // one arming covers one operation only.
        for (const auto& handle : {replaced.value(), created.value()}) {
            if (c.commit) {
                this->subject.FailNextCommit(c.error);
                EXPECT_EQ(Outcome(files.Commit(handle)), Failed(c.error));
            } else {
                this->subject.FailNextWrite(c.error);
                EXPECT_EQ(Outcome(files.Write(handle, "part")), Failed(c.error));
            }
            EXPECT_TRUE(files.Write(handle, "rest")) << "a later write may go well";
        }
        // The write of "rest" succeeded after the failure, but the handle keeps the first error
        // and its close reports it. Were the last result kept instead, the file would be put in
        // place with "part" missing from its middle.
        EXPECT_EQ(Outcome(files.Close(replaced.value())), Failed(c.error));
        EXPECT_EQ(Outcome(files.Close(created.value())), Failed(c.error));
        EXPECT_EQ(Outcome(this->ReadAll("AUTOEXEC.BAT")), "=the machine's own");
        EXPECT_EQ(Outcome(this->ReadAll("NEW.BAT")), Failed(FileError::fileNotFound));
        EXPECT_EQ(this->subject.Listing(), std::vector<std::string>{"C:\\AUTOEXEC.BAT"});
        // HostNames exists only in MachineFiles. The test must be if constexpr, so that this
        // branch is not compiled for FakeFiles, where the call would be an error.
        if constexpr (std::is_same_v<TypeParam, MachineFiles>) {
            EXPECT_EQ(this->subject.HostNames(), std::vector<std::string>{"AUTOEXEC.BAT"})
                << "no temporary file is left";
        }
        EXPECT_TRUE(this->WriteAll("AUTOEXEC.BAT", "a whole new one", OpenMode::replace))
            << "the next replacement is not spoiled";
        EXPECT_EQ(Outcome(this->ReadAll("AUTOEXEC.BAT")), "=a whole new one");
    }
}

// One look at a directory gives every name it holds, as spelt: files and
// folders, never what lies below a folder, another directory's or drive's.
TYPED_TEST(FilesContract, DirectoryNamesGivesEveryNameOfOneDirectory) {
    this->subject.Put("C:\\Y2K\\Y2Kataaa.Rpt", "a");
    this->subject.Put("C:\\Y2K\\y2katAAB.RPT", "b");
    this->subject.Put("C:\\Y2K\\Sub\\Below.Txt", "c");
    this->subject.Put("C:\\Top.Txt", "d");
    this->subject.Put("D:\\Y2K\\Other.Txt", "e");
    auto& files = this->files();
    // Sorts the names because the contract promises no order, and puts a space after each, the
    // last included. "Sub" comes before "Y2Kataaa.Rpt" and "y2katAAB.RPT" last, as small letters
    // sort after capitals.
    const auto sorted = [&](std::string_view directory) -> std::string {
        auto names = files.DirectoryNames(directory);
        if (!names) {
            return Failed(names.error());
        }
        std::sort(names.value().begin(), names.value().end());
        std::string joined = "=";
        for (const std::string& name : names.value()) {
            joined += name + " ";
        }
        return joined;
    };
    EXPECT_EQ(sorted("C:\\Y2K"), "=Sub Y2Kataaa.Rpt y2katAAB.RPT ");
    EXPECT_EQ(sorted("c:\\y2k\\"), "=Sub Y2Kataaa.Rpt y2katAAB.RPT ");
    EXPECT_EQ(sorted("C:\\"), "=Top.Txt Y2K ");
    EXPECT_EQ(sorted("\\Y2K\\SUB"), "=Below.Txt ");
    // This must come after the lookups above and before the next one: "Sub" lies below C:\Y2K and
    // would not be found from the root.
    ASSERT_TRUE(files.ChangeDirectory("C:\\Y2K"));
    EXPECT_EQ(sorted("Sub"), "=Below.Txt ") << "relative to the current directory";
    EXPECT_EQ(sorted("C:\\MISSING"), Failed(FileError::pathNotFound));
    EXPECT_EQ(sorted("C:\\Top.Txt"), Failed(FileError::pathNotFound)) << "a file is no directory";
    EXPECT_EQ(sorted("NUL"), Failed(FileError::pathNotFound));
    EXPECT_EQ(sorted("Q:\\"), Failed(FileError::invalidDrive));
}

// An input handle can read, and output and createNew handles can write, but AppendRecord is
// refused by all three since it needs append mode. Commit is allowed even on a handle that has
// nothing to write.
TYPED_TEST(FilesContract, AHandleDoesOnlyWhatItsModeAllows) {
    this->subject.Put("C:\\IN.TXT", "line\r\n");
    auto& files = this->files();
    auto input = files.Open("IN.TXT", OpenMode::input);
    auto output = files.Open("OUT.TXT", OpenMode::output);
    auto fresh = files.Open("NEW.TXT", OpenMode::createNew);
    ASSERT_TRUE(input && output && fresh);
    EXPECT_EQ(files.Write(input.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.AppendRecord(input.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.AppendRecord(output.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.AppendRecord(fresh.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.Read(output.value(), 10).error(), FileError::accessDenied);
    EXPECT_EQ(files.ReadLine(output.value()).error(), FileError::accessDenied);
    EXPECT_TRUE(files.Commit(input.value()));
    EXPECT_TRUE(files.Commit(output.value()));
    // The second close has to fail: a closed number is no longer a handle, and no other open has
    // taken it again in between.
    for (auto handle : {input, output, fresh}) {
        EXPECT_TRUE(files.Close(handle.value()));
        EXPECT_EQ(files.Close(handle.value()).error(), FileError::invalidHandle);
    }
    EXPECT_EQ(Outcome(this->ReadAll("IN.TXT")), "=line\r\n");
}

// A CR is dropped before an LF or at the very end of the text, and kept elsewhere. Ctrl-Z ends the
// text even inside a line: "tw\x1Ao" gives "tw", and "three" is never seen. Directly after a line
// end it gives no extra empty line. The lines of 10000 and 5000 bytes must come whole, however the
// reader splits its input.
TYPED_TEST(FilesContract, ReadLineEndsLinesAtLfOrCrLfAndTheTextAtCtrlZ) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\n\r\n\nlast", {"one", "", "", "last"}},
        {"cr\rinside\n", {"cr\rinside"}},
        {"cut short\r", {"cut short"}},
        {"one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
        {"one\r\n\x1A\r\nhidden\r\n", {"one"}},
        {"\x1A", {}},
        {std::string(10000, 'x') + "\r\n" + std::string(5000, 'y'),
         {std::string(10000, 'x'), std::string(5000, 'y')}},
    };
    for (const auto& [content, expected] : cases) {
        // Only the first 40 bytes go into the trace, or the case with the long lines would flood a
        // failure message.
        SCOPED_TRACE(::testing::PrintToString(content.substr(0, 40)));
        this->subject.Put("C:\\LINES.TXT", content);
        EXPECT_EQ(this->Lines("LINES.TXT"), expected);
    }
}

TYPED_TEST(FilesContract, ReadGivesTheBytesAsTheyAreAfterTheLinesTaken) {
    // The length is given because the content holds a zero byte, at which a plain C string would
    // end: 6 bytes for "head\r\n", 6 for "binary", 3 odd ones and 2 for CR LF make 17.
    const std::string content("head\r\nbinary\x1A\0\xFF\r\n", 17);
    this->subject.Put("C:\\BIN.DAT", content);
    EXPECT_EQ(Outcome(this->ReadAll("BIN.DAT")), "=" + content);
    auto& files = this->files();
    auto handle = files.Open("BIN.DAT", OpenMode::input);
    ASSERT_TRUE(handle);
    EXPECT_EQ(files.ReadLine(handle.value()).value(), std::optional<std::string>("head"));
    std::string rest;
    // Read goes on exactly where ReadLine stopped, even if the reader has taken more from the file
    // in advance, and neither Ctrl-Z nor the zero byte ends it. The 11 bytes left do not divide by
    // 3, so the last piece is a short one.
    for (auto bytes = files.Read(handle.value(), 3); bytes && !bytes.value().empty();
         bytes = files.Read(handle.value(), 3)) {
        rest += bytes.value();
    }
    // Skips the 6 bytes of "head\r\n" that ReadLine took, line end included.
    EXPECT_EQ(rest, content.substr(6));
    EXPECT_TRUE(files.Close(handle.value()));
}

// AppendRecord first ends a line that was left unfinished. Only CR LF counts as an end, so a file
// ending in a lone LF or a lone CR gets a whole CR LF before the record too. An empty file gets
// none.
TYPED_TEST(FilesContract, AppendRecordStartsAFreshLineAfterATornOne) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "rec\r\n"},
        {"done\r\n", "done\r\nrec\r\n"},
        {"torn", "torn\r\nrec\r\n"},
        {"lf only\n", "lf only\n\r\nrec\r\n"},
        {"cr only\r", "cr only\r\r\nrec\r\n"},
    };
    auto& files = this->files();
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(::testing::PrintToString(before));
        this->subject.Put("C:\\SHARED.DAT", before);
        auto handle = files.Open("shared.dat", OpenMode::append);
        ASSERT_TRUE(handle);
        ASSERT_TRUE(files.AppendRecord(handle.value(), "rec\r\n"));
        ASSERT_TRUE(files.Close(handle.value()));
        EXPECT_EQ(Outcome(this->ReadAll("SHARED.DAT")), "=" + after);
    }
}

// A rename never overwrites, and its failures leave both files as they were. As the source's own
// name in capitals counts as taken, a rename cannot change just the case of a name.
TYPED_TEST(FilesContract, RenameOntoAnExistingNameFailsAndLeavesBoth) {
    this->subject.Put("C:\\Y2K\\A.TXT", "a");
    this->subject.Put("C:\\Y2K\\B.TXT", "b");
    auto& files = this->files();
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "\\Y2K\\b.txt")),
              Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "\\Y2K\\A.TXT")),
              Failed(FileError::accessDenied))
        << "another spelling of the same name is taken too";
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "D:\\A.TXT")), Failed(FileError::accessDenied))
        << "no rename to another drive";
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "NUL")), Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\missing.txt", "\\Y2K\\C.TXT")),
              Failed(FileError::fileNotFound));
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "\\NODIR\\A.TXT")),
              Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(this->ReadAll("C:\\Y2K\\A.TXT")), "=a");
    EXPECT_EQ(Outcome(this->ReadAll("C:\\Y2K\\B.TXT")), "=b");
    // The same source can still be renamed after all the refusals. The move goes to another
    // directory of the same drive, which is allowed, and the file takes the spelling of the new
    // name.
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "\\Moved.Txt")), "=");
    EXPECT_EQ(Outcome(this->ReadAll("C:\\MOVED.TXT")), "=a");
    EXPECT_EQ(this->subject.Listing(),
              (std::vector<std::string>{"C:\\Moved.Txt", "C:\\Y2K\\B.TXT"}));
}

// Delete removes files only: a directory or a device name is refused with accessDenied. A missing
// last part gives fileNotFound, a missing directory before it pathNotFound.
TYPED_TEST(FilesContract, Delete) {
    this->subject.Put("C:\\Y2K\\B.TXT", "b");
    auto& files = this->files();
    EXPECT_EQ(Outcome(files.Delete("\\Y2K\\MISSING.TXT")), Failed(FileError::fileNotFound));
    EXPECT_EQ(Outcome(files.Delete("\\NODIR\\B.TXT")), Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.Delete("\\Y2K")), Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Delete("NUL")), Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Delete("\\y2k\\b.txt")), "=");
    EXPECT_EQ(Outcome(this->ReadAll("C:\\Y2K\\B.TXT")), Failed(FileError::fileNotFound));
    EXPECT_TRUE(this->subject.Listing().empty());
    EXPECT_TRUE(files.ChangeDirectory("\\Y2K")) << "a directory stays when its files go";
}

TYPED_TEST(FilesContract, MissingFilesPathsAndDrivesAndNamesDosCannotHold) {
    this->subject.Put("C:\\OLD.TXT", "x");
    this->subject.AddDirectory("C:\\DIR");
    struct Case {
        const char* path;
        OpenMode mode;
        FileError error;
    };
    // The rows also fix which error wins. COM1.TXT is a device name, but Y2K does not exist in
    // this case, so the path fails first, while AUX on its own is denied. A doubled backslash at
    // the start is a path not found, but further on it is an invalid name. Opening for output does
    // not create missing directories.
    const Case cases[] = {
        {"MISSING.TXT", OpenMode::input, FileError::fileNotFound},
        {"C:\\NODIR\\X.TXT", OpenMode::input, FileError::pathNotFound},
        {"C:\\NODIR\\X.TXT", OpenMode::output, FileError::pathNotFound},
        {"C:\\NODIR\\X.TXT", OpenMode::replace, FileError::pathNotFound},
        {"OLD.TXT\\X.TXT", OpenMode::input, FileError::pathNotFound},
        {"OLD.TXT\\", OpenMode::output, FileError::pathNotFound},
        {"", OpenMode::input, FileError::pathNotFound},
        {"\\\\SERVER\\SHARE\\X.TXT", OpenMode::input, FileError::pathNotFound},
        {"Q:\\X.TXT", OpenMode::input, FileError::invalidDrive},
        {"Q:X.TXT", OpenMode::output, FileError::invalidDrive},
        {"1:\\X.TXT", OpenMode::input, FileError::invalidDrive},
        {"C:\\", OpenMode::output, FileError::accessDenied},
        {"AUX", OpenMode::output, FileError::accessDenied},
        {"C:\\Y2K\\COM1.TXT", OpenMode::input, FileError::pathNotFound},
        {"COM1\\X.TXT", OpenMode::input, FileError::pathNotFound},
        {".HIDDEN", OpenMode::output, FileError::invalidName},
        {"DIR\\\\X.TXT", OpenMode::output, FileError::invalidName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Outcome(this->files().Open(c.path, c.mode)), Failed(c.error));
    }
    for (OpenMode mode : {OpenMode::input, OpenMode::output, OpenMode::append, OpenMode::createNew,
                          OpenMode::replace}) {
        EXPECT_EQ(Outcome(this->files().Open("DIR", mode)), Failed(FileError::accessDenied))
            << "a directory is no file";
    }
    // The colon is tried behind a directory, since "A:B.TXT" on its own would be read as the file
    // B.TXT on drive A:.
    for (const char* name :
         {"A*.TXT", "A?.TXT", "A;B.TXT", "A|B.TXT", "A<B.TXT", "A>B.TXT", "A\"B.TXT", "A+B.TXT",
          "A,B.TXT", "A=B.TXT", "A[B].TXT", "DIR\\A:B.TXT", "A\tB.TXT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Outcome(this->files().Open(name, OpenMode::output)),
                  Failed(FileError::invalidName));
    }
    // None of the refused opens, many of them for output, may leave a file behind.
    EXPECT_EQ(this->subject.Listing(), (std::vector<std::string>{"C:\\OLD.TXT"}));
}

TYPED_TEST(FilesContract, NamesMatchWithoutRegardToCaseAndKeepTheSpellingThatMadeThem) {
    this->subject.Put("C:\\Y2K\\Horvil.Log", "old");
    // Slashes work as backslashes, ".." at the root stays at the root, and a dot or spaces at the
    // end of a name are dropped.
    for (const char* path :
         {"C:\\Y2K\\HORVIL.LOG", "c:\\y2k\\horvil.log", "\\Y2K\\Horvil.Log", "C:/Y2K/Horvil.Log",
          "\\..\\..\\Y2K\\.\\Horvil.Log", "C:\\Y2K\\Horvil.Log.", "C:\\Y2K\\Horvil.Log  "}) {
        EXPECT_EQ(Outcome(this->ReadAll(path)), "=old") << path;
    }
    ASSERT_TRUE(this->WriteAll("c:\\Y2K\\HORVIL.LOG", "one\r\n", OpenMode::append));
    ASSERT_TRUE(this->WriteAll("C:\\y2k\\NewFile.Txt", "new"));
    ASSERT_TRUE(this->WriteAll("C:\\Y2K\\NEWFILE.TXT", "newer"));
    EXPECT_EQ(Outcome(this->ReadAll("C:\\Y2K\\Horvil.Log")), "=oldone\r\n");
    EXPECT_EQ(Outcome(this->ReadAll("C:\\Y2K\\NewFile.Txt")), "=newer");
    EXPECT_EQ(this->subject.Listing(),
              (std::vector<std::string>{"C:\\Y2K\\Horvil.Log", "C:\\Y2K\\NewFile.Txt"}));
}

// The steps build on each other: each drive keeps its own current directory, which a later change
// on the other drive does not disturb. A path such as "C:NAME.TXT", with no backslash after the
// colon, starts from the directory kept for that drive.
TYPED_TEST(FilesContract, CurrentDriveAndDirectoriesPerDriveShownInUpperCase) {
    this->subject.Put("C:\\y2k\\Sub\\Name.Txt", "deep");
    this->subject.Put("D:\\Reports\\A.RPT", "report");
    auto& files = this->files();
    EXPECT_EQ(files.CurrentDrive(), 'C');
    EXPECT_EQ(Outcome(files.CurrentDirectory()), "=\\");
    ASSERT_TRUE(files.ChangeDirectory("c:\\Y2K\\sub"));
    EXPECT_EQ(Outcome(files.CurrentDirectory()), "=\\Y2K\\SUB");
    EXPECT_EQ(Outcome(this->ReadAll("C:NAME.TXT")), "=deep");
    EXPECT_EQ(Outcome(this->ReadAll("..\\SUB\\NAME.TXT")), "=deep");
    // A directory change on another drive leaves the current drive alone.
    ASSERT_TRUE(files.ChangeDirectory("D:REPORTS"));
    EXPECT_EQ(files.CurrentDrive(), 'C');
    EXPECT_EQ(Outcome(files.CurrentDirectory('d')), "=\\REPORTS");
    EXPECT_EQ(Outcome(this->ReadAll("D:A.RPT")), "=report");
    ASSERT_TRUE(files.ChangeDrive('d'));
    EXPECT_EQ(files.CurrentDrive(), 'D');
    EXPECT_EQ(Outcome(this->ReadAll("A.RPT")), "=report");
    // Zero stands for the current drive, by now D:.
    EXPECT_EQ(Outcome(files.CurrentDirectory(0)), "=\\REPORTS");
    EXPECT_EQ(Outcome(files.CurrentDirectory('C')), "=\\Y2K\\SUB");
    ASSERT_TRUE(files.ChangeDirectory("C:.."));
    EXPECT_EQ(Outcome(files.CurrentDirectory('C')), "=\\Y2K");
    // From \Y2K the first ".." already reaches the root, and the other two stay there without an
    // error.
    ASSERT_TRUE(files.ChangeDirectory("C:..\\..\\.."));
    EXPECT_EQ(Outcome(files.CurrentDirectory('C')), "=\\");
    EXPECT_EQ(Outcome(files.ChangeDirectory("C:\\MISSING")), Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.ChangeDirectory("C:\\Y2K\\SUB\\NAME.TXT")),
              Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.ChangeDirectory("NUL")), Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.ChangeDirectory("Q:\\")), Failed(FileError::invalidDrive));
    EXPECT_EQ(Outcome(files.ChangeDrive('Q')), Failed(FileError::invalidDrive));
    EXPECT_EQ(Outcome(files.ChangeDrive('?')), Failed(FileError::invalidDrive));
    EXPECT_EQ(Outcome(files.CurrentDirectory('Q')), Failed(FileError::invalidDrive));
    // None of the failed changes above may have moved the current drive.
    EXPECT_EQ(files.CurrentDrive(), 'D');
}

TYPED_TEST(FilesContract, NulAndConAreDevicesAndNeverFiles) {
    this->subject.AddDirectory("C:\\Y2K");
    auto& files = this->files();
    // An extension or a directory in front does not make a device name a file, though the
    // directory must exist, hence the AddDirectory above. Even createNew succeeds. What is written
    // disappears, so reading gives an empty content.
    for (const char* device : {"NUL", "C:\\Y2K\\nul.txt", "CON"}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(Outcome(this->WriteAll(device, "gone", OpenMode::createNew)), "=");
        EXPECT_EQ(Outcome(this->ReadAll(device)), "=");
    }
    auto nul = files.Open("NUL", OpenMode::append);
    ASSERT_TRUE(nul);
    EXPECT_TRUE(files.AppendRecord(nul.value(), "record\r\n"));
    // Reading is allowed here although the handle was opened for append, and gives the end of the
    // text at once.
    EXPECT_EQ(files.ReadLine(nul.value()).value(), std::nullopt);
    EXPECT_TRUE(files.Close(nul.value()));
    EXPECT_TRUE(this->subject.Listing().empty());
}

TYPED_TEST(FilesContract, HandlesFromFiveAtMostFifteenTheLowestFreeReused) {
    this->subject.Put("C:\\IN.TXT", "line\r\n");
    auto& files = this->files();
    std::vector<FileHandle> handles;
    // Fifteen opens give the numbers 5 to 19. Every second one is NUL, which shows that a device
    // uses up a handle as a file does.
    for (int i = 0; i < 15; ++i) {
        auto handle = files.Open(i % 2 == 0 ? "IN.TXT" : "NUL", OpenMode::input);
        ASSERT_TRUE(handle) << i;
        EXPECT_EQ(handle.value().id, 5 + i);
        handles.push_back(handle.value());
    }
    EXPECT_EQ(Outcome(files.Open("IN.TXT", OpenMode::input)), Failed(FileError::tooManyOpenFiles));
    // The open must fail before it creates anything: NEW.TXT is absent from the listing at the
    // end.
    EXPECT_EQ(Outcome(files.Open("NEW.TXT", OpenMode::output)),
              Failed(FileError::tooManyOpenFiles));
    ASSERT_TRUE(files.Close(handles[3]));
    EXPECT_EQ(files.ReadLine(handles[3]).error(), FileError::invalidHandle);
    auto reused = files.Open("IN.TXT", OpenMode::input);
    ASSERT_TRUE(reused);
    // handles[3] is number 8, the only free one, so the next open gets it again.
    EXPECT_EQ(reused.value(), handles[3]);
    // 4 and 20 lie just outside the range of 5 to 19.
    for (int id : {-1, 0, 4, 20}) {
        EXPECT_EQ(files.Read(FileHandle{id}, 1).error(), FileError::invalidHandle) << id;
        EXPECT_EQ(files.Write(FileHandle{id}, "x").error(), FileError::invalidHandle) << id;
    }
    // handles[3] was closed above, but its number now belongs to the reused handle, so this loop
    // closes all fifteen, each once.
    for (FileHandle handle : handles) {
        EXPECT_TRUE(files.Close(handle));
    }
    EXPECT_EQ(this->subject.Listing(), (std::vector<std::string>{"C:\\IN.TXT"}));
}

}  // namespace
}  // namespace horvil::testing
