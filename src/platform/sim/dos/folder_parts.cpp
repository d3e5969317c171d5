#include "platform/sim/dos/folder_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace horvil::sim {

namespace {

// The positions of a folder read with 64-bit hashes: the halved major hash
// takes bits 32 to 62.
constexpr int kMajorShift = 32;
constexpr std::uint64_t kMajorPositions = std::uint64_t{1} << 31;
// About the bytes a folder takes for each short name: room for a part's
// entries at once.
constexpr off_t kBytesOfAnEntry = 24;

// The entries of one part, from `from` up to the first at or after `to`
// (none: to the end).
struct Part {
    std::uint64_t from = 0;
    std::optional<std::uint64_t> to;
    std::vector<HostEntry> entries;
    bool failed = false;
};

// The raw entry layout of getdents64.
struct RawEntry {
    std::uint64_t inode;
    std::int64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

void ReadPart(int directory, Part& part) {
    const UniqueFd own(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own.valid() || ::lseek(own.get(), static_cast<off_t>(part.from), SEEK_SET) !=
                            static_cast<off_t>(part.from)) {
        part.failed = true;
        return;
    }
    // A small buffer: the kernel hashes and sorts as many entries as a read
    // takes, and a part's last read runs on into the next part's.
    alignas(RawEntry) std::array<char, 8 * 1024> buffer{};
    // The position of the entry next read; unknown for the first, which
    // lies at `from` or after it.
    std::optional<std::uint64_t> position;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, own.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            part.failed = true;
            return;
        }
        if (got == 0) {
            return;
        }
        for (long at = 0; at < got;) {
            RawEntry raw{};
            std::memcpy(&raw, buffer.data() + at, offsetof(RawEntry, name));
            const char* name = buffer.data() + at + offsetof(RawEntry, name);
            at += raw.length;
            if (position && part.to && *position >= *part.to) {
                return;  // the next part's
            }
            const auto next = static_cast<std::uint64_t>(raw.next);
            if (position && next < *position) {
                part.failed = true;  // the positions are no hashes in order
                return;
            }
            position = next;
            const std::string_view named(name);
            if (named == "." || named == "..") {
                continue;
            }
            part.entries.push_back(
                HostEntry{std::string(named), KindOfDirectoryEntry(own.get(), name, raw.type)});
        }
    }
}

bool IsHashIndexedExt4(int directory) {
    struct statfs system {};
    if (::fstatfs(directory, &system) != 0 ||
        static_cast<unsigned long>(system.f_type) != EXT4_SUPER_MAGIC) {
        return false;
    }
    int flags = 0;
    return ::ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_INDEX_FL) != 0;
}

}  // namespace

std::size_t FolderPartsFor(long long bytes) {
    return static_cast<std::size_t>(
        std::clamp<long long>(bytes / kFolderPartBytes, 1, kMostFolderParts));
}

std::optional<std::vector<std::vector<HostEntry>>> ReadFolderInParts(int directory,
                                                                     std::size_t parts) {
    struct stat status {};
    if (parts < 2 || ::fstat(directory, &status) != 0 || !IsHashIndexedExt4(directory)) {
        return std::nullopt;
    }
    std::vector<Part> cut(parts);
    for (Part& part : cut) {
        part.entries.reserve(static_cast<std::size_t>(status.st_size / kBytesOfAnEntry) / parts);
    }
    for (std::size_t index = 0; index < parts; ++index) {
        cut[index].from = (kMajorPositions * index / parts) << kMajorShift;
        if (index > 0) {
            cut[index - 1].to = cut[index].from;
        }
    }
    std::vector<std::thread> readers;
    for (std::size_t index = 1; index < parts; ++index) {
        try {
            readers.emplace_back([directory, &part = cut[index]] { ReadPart(directory, part); });
        } catch (const std::system_error&) {
            ReadPart(directory, cut[index]);  // no thread to be had: read here
        }
    }
    ReadPart(directory, cut[0]);
    for (std::thread& reader : readers) {
        reader.join();
    }
    if (std::any_of(cut.begin(), cut.end(), [](const Part& part) { return part.failed; })) {
        return std::nullopt;
    }
    // A part whose range holds no entry read the first entry after it, the
    // first of the next part that holds one: it is that part's.
    const HostEntry* nextFirst = nullptr;
    for (std::size_t index = parts; index-- > 0;) {
        std::vector<HostEntry>& entries = cut[index].entries;
        if (entries.size() == 1 && nextFirst != nullptr &&
            entries.front().name == nextFirst->name) {
            entries.clear();
        }
        if (!entries.empty()) {
            nextFirst = &entries.front();
        }
    }
    std::vector<std::vector<HostEntry>> entries;
    entries.reserve(parts);
    for (Part& part : cut) {
        entries.push_back(std::move(part.entries));
    }
    return entries;
}

}  // namespace horvil::sim
