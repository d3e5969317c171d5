/*
 * Answers the interrupts of a program that runs on the X86Core, with the machine's files, screen
 * and keyboard doing the work. Serve takes a copy of the registers, picks a DOS, clock, video or
 * keyboard service by vector and function number, and puts the copy back only when the program
 * goes on; a false result means that it has ended, with errorLevel_ and in some cases message_
 * telling how. Open files live in open_ from the opening call until the close, and pendingKey_
 * holds a key that was seen but not yet taken.
 */
#include "platform/sim/command/program_services.h"

#include <cstdio>

#include "platform/registers.h"
#include "platform/result.h"

namespace horvil::sim {

namespace {

using platform::FarAddress;

constexpr std::uint8_t kProgramEnd = 0x20;
constexpr std::uint8_t kVideo = 0x10;
constexpr std::uint8_t kKeyboard = 0x16;

// INT 21h functions (AH) served here rather than by the machine's DOS.
constexpr std::uint8_t kDosDisplayCharacter = 0x02;
constexpr std::uint8_t kDosDisplayString = 0x09;
constexpr std::uint8_t kDosSetVector = 0x25;
constexpr std::uint8_t kDosGetVector = 0x35;
constexpr std::uint8_t kDosCreate = 0x3C;
constexpr std::uint8_t kDosOpen = 0x3D;
constexpr std::uint8_t kDosClose = 0x3E;
constexpr std::uint8_t kDosRead = 0x3F;
constexpr std::uint8_t kDosWrite = 0x40;
constexpr std::uint8_t kDosSeek = 0x42;
constexpr std::uint8_t kDosExit = 0x4C;
constexpr std::uint8_t kDosChildLevel = 0x4D;
// Served by the machine's DOS through its interrupts.
constexpr std::uint8_t kMachineDosFunctions[] = {0x19, 0x2A, 0x2B, 0x2C, 0x2D, 0x30};

constexpr std::uint8_t kVideoSetCursor = 0x02;
constexpr std::uint8_t kVideoGetCursor = 0x03;
constexpr std::uint8_t kVideoTeletype = 0x0E;
constexpr std::uint8_t kVideoGetMode = 0x0F;
constexpr std::uint8_t kColourTextMode = 0x03;

constexpr std::uint8_t kKeyRead = 0x00;
constexpr std::uint8_t kKeyCheck = 0x01;
constexpr std::uint8_t kKeyReadExtended = 0x10;
constexpr std::uint8_t kKeyCheckExtended = 0x11;
// A program waiting for a key that never comes gives up after this many
// polls (10 minutes of polling at 1 ms a poll).
constexpr long kKeyWaitPolls = 600000;

constexpr std::uint8_t kStringEnd = '$';
constexpr std::uint16_t kFirstFileHandle = 5;
constexpr std::uint16_t kStandardOutput = 1;
constexpr std::uint16_t kStandardError = 2;
constexpr std::size_t kMaxNameLength = 128;

// DOS error codes.
constexpr std::uint16_t kInvalidFunction = 0x01;
constexpr std::uint16_t kFileNotFound = 0x02;
constexpr std::uint16_t kAccessDenied = 0x05;
constexpr std::uint16_t kInvalidHandle = 0x06;

// There is no default case, so a compiler can warn when FileError gains a value; the return after
// the switch serves a value outside the list. A bad name and a missing path share code 3.
std::uint16_t DosErrorCode(platform::FileError error) {
    using platform::FileError;
    switch (error) {
        case FileError::fileNotFound:
            return kFileNotFound;
        case FileError::pathNotFound:
        case FileError::invalidName:
            return 0x03;
        case FileError::tooManyOpenFiles:
            return 0x04;
        case FileError::accessDenied:
            return kAccessDenied;
        case FileError::invalidHandle:
            return kInvalidHandle;
        case FileError::invalidDrive:
            return 0x0F;
        case FileError::fileExists:
            return 0x50;
        case FileError::diskFull:
            return 0x1D;
        case FileError::ioError:
            return 0x1F;
    }
    return 0x1F;
}

std::string Hex2(std::uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// No segment registers go across, so only functions that need no pointer in DS or ES can be handed
// to the machine.
platform::Registers ToMachine(const CpuRegisters& r) {
    return {r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.flags};
}

void FromMachine(CpuRegisters& r, const platform::Registers& out) {
    r.ax = out.ax;
    r.bx = out.bx;
    r.cx = out.cx;
    r.dx = out.dx;
    r.bp = out.bp;
    r.si = out.si;
    r.di = out.di;
    // Only the carry comes from the service; the program's other flags stay. With r.flags 0246h
    // and a service that sets carry, the result is 0247h.
    r.flags = static_cast<std::uint16_t>((r.flags & ~kCpuCarryFlag) | (out.flags & kCpuCarryFlag));
}

void SetCarry(CpuRegisters& r, bool carry) {
    r.flags =
        static_cast<std::uint16_t>(carry ? r.flags | kCpuCarryFlag : r.flags & ~kCpuCarryFlag);
}

void SetZero(CpuRegisters& r, bool zero) {
    r.flags = static_cast<std::uint16_t>(zero ? r.flags | kCpuZeroFlag : r.flags & ~kCpuZeroFlag);
}

// The INT instruction before a return address.
FarAddress InstructionBefore(FarAddress caller) {
    // INT n takes two bytes (CD n) and the caller's address is the one after it, so a return to
    // 1000:0102 is reported as 1000:0100.
    return {caller.segment, static_cast<std::uint16_t>(caller.offset - 2)};
}

}  // namespace

ProgramServices::~ProgramServices() {
    CloseAll();
}

// Emptying the table makes a second call do nothing, so the destructor can follow an earlier call.
// Closing goes through machine_, which must still be alive then.
void ProgramServices::CloseAll() {
    for (const auto& [number, file] : open_) {
        // The program did not close it; DOS does, and a failure has nobody
        // left to tell.
        platform::IgnoreResult(machine_.files.Close(file.handle));
    }
    open_.clear();
}

// The core sees register changes only through SetRegisters at the end, so a service that ends the
// program leaves the core's registers as they were.
bool ProgramServices::Serve(std::uint8_t vector, FarAddress caller, X86Core& core) {
    CpuRegisters r = core.Registers();
    bool goesOn = true;
    switch (vector) {
        case kProgramEnd:
            errorLevel_ = 0;
            return false;
        case platform::kDosInterrupt:
            goesOn = Dos(r, caller, core);
            break;
        case platform::kBiosClockInterrupt:
            FromMachine(r, machine_.interrupts.Call(platform::kBiosClockInterrupt, ToMachine(r)));
            break;
        case kVideo:
            goesOn = Video(r, caller);
            break;
        case kKeyboard:
            goesOn = Keys(r, caller);
            break;
        default:
            message_ = "Unsupported interrupt " + Hex2(vector) + "h at " +
                       AddressText(InstructionBefore(caller));
            errorLevel_ = kUnsupportedServiceLevel;
            return false;
    }
    if (goesOn) {
        core.SetRegisters(r);
    }
    return goesOn;
}

// The result is always false, so a service can end the program with one return. For DOS function
// 4Bh the text starts "Unsupported DOS service 21h/AH=4Bh at ".
bool ProgramServices::Unsupported(const std::string& what, std::uint8_t ah, FarAddress caller) {
    message_ = "Unsupported " + what + "/AH=" + Hex2(ah) + "h at " +
               AddressText(InstructionBefore(caller));
    errorLevel_ = kUnsupportedServiceLevel;
    return false;
}

bool ProgramServices::Dos(CpuRegisters& r, FarAddress caller, X86Core& core) {
    const std::uint8_t function = platform::HighByte(r.ax);
    for (const std::uint8_t served : kMachineDosFunctions) {
        if (function == served) {
            FromMachine(r, machine_.interrupts.Call(platform::kDosInterrupt, ToMachine(r)));
            return true;
        }
    }
    switch (function) {
        case kDosDisplayCharacter:
            Teletype(platform::LowByte(r.dx));
            platform::SetLowByte(r.ax, platform::LowByte(r.dx));
            return true;
        case kDosDisplayString: {
            std::uint16_t offset = r.dx;
            // The offset wraps at the end of the segment, so a text without "$" would go round
            // forever; the count stops it after all 65536 bytes. It is 32 bits wide because a
            // 16-bit count could never reach 10000h.
            for (std::uint32_t count = 0; count < 0x10000; ++count) {
                const std::uint8_t c = core.ReadByte({r.ds, offset++});
                if (c == kStringEnd) {
                    break;
                }
                Teletype(c);
            }
            platform::SetLowByte(r.ax, kStringEnd);
            return true;
        }
        case kDosSetVector:
            WriteVector(core.memory(), platform::LowByte(r.ax), {r.ds, r.dx});
            return true;
        case kDosGetVector: {
            const FarAddress vector = ReadVector(core.memory(), platform::LowByte(r.ax));
            r.es = vector.segment;
            r.bx = vector.offset;
            return true;
        }
        case kDosCreate:
            OpenFileHandle(r, ReadName(core, {r.ds, r.dx}), platform::OpenMode::output, false);
            return true;
        case kDosOpen: {
            const std::string path = ReadName(core, {r.ds, r.dx});
            // The low three bits are the access wanted, the others concern sharing and
            // inheritance: 40h gives 0, reading, and 42h gives 2, which takes the writing path
            // just as 1 does.
            const std::uint8_t access = platform::LowByte(r.ax) & 0x07;
            if (access == 0) {
                OpenFileHandle(r, path, platform::OpenMode::input, true);
                return true;
            }
            // Writing needs the file to be there; it then writes after its end.
            auto probe = machine_.files.Open(path, platform::OpenMode::input);
            if (!probe) {
                Fail(r, DosErrorCode(probe.error()));
                return true;
            }
            platform::IgnoreResult(machine_.files.Close(probe.value()));
            OpenFileHandle(r, path, platform::OpenMode::append, false);
            return true;
        }
        case kDosClose: {
            const auto found = open_.find(r.bx);
            if (found == open_.end()) {
                // Closing a standard device counts as success: BX=1 gives AX=0 with carry clear.
                // BX=9 with nothing open there gives AX=6 with carry set.
                Fail(r, r.bx < kFirstFileHandle ? 0 : kInvalidHandle);
                if (r.bx < kFirstFileHandle) {
                    SetCarry(r, false);
                }
                return true;
            }
            const platform::FileStatus closed = machine_.files.Close(found->second.handle);
            open_.erase(found);
            if (!closed) {
                Fail(r, DosErrorCode(closed.error()));
            } else {
                SetCarry(r, false);
            }
            return true;
        }
        case kDosRead:
            ReadHandle(r, core);
            return true;
        case kDosWrite:
            WriteHandle(r, core);
            return true;
        case kDosSeek:
            Seek(r);
            return true;
        case kDosExit:
            errorLevel_ = platform::LowByte(r.ax);
            return false;
        case kDosChildLevel:
            r.ax = 0;
            return true;
        default:
            return Unsupported("DOS service 21h", function, caller);
    }
}

// DOS reports an error with the code in AX and carry set. Dos still returns true after this, since
// the program itself decides what to do next.
void ProgramServices::Fail(CpuRegisters& r, std::uint16_t code) {
    r.ax = code;
    SetCarry(r, true);
}

// Reading stops at the zero byte or after 128 characters, so a longer name is cut without an
// error. The offset is kept to 16 bits, so it wraps within the segment.
std::string ProgramServices::ReadName(X86Core& core, FarAddress at) {
    std::string name;
    for (std::size_t i = 0; i < kMaxNameLength; ++i) {
        const std::uint8_t c =
            core.ReadByte({at.segment, static_cast<std::uint16_t>(at.offset + i)});
        if (c == 0) {
            break;
        }
        name += static_cast<char>(c);
    }
    return name;
}

// The file is opened first, so a failure uses up no number. The path is kept because Seek opens
// the file again by it, and reading decides whether ReadHandle or WriteHandle will take the
// handle.
void ProgramServices::OpenFileHandle(CpuRegisters& r, const std::string& path,
                                     platform::OpenMode mode, bool reading) {
    auto handle = machine_.files.Open(path, mode);
    if (!handle) {
        Fail(r, DosErrorCode(handle.error()));
        return;
    }
    // The lowest free number is given: with 5 and 7 in use the next file gets 6.
    std::uint16_t number = kFirstFileHandle;
    while (open_.count(number) != 0) {
        ++number;
    }
    open_[number] = OpenFile{handle.value(), path, reading, 0};
    r.ax = number;
    SetCarry(r, false);
}

void ProgramServices::ReadHandle(CpuRegisters& r, X86Core& core) {
    const auto found = open_.find(r.bx);
    if (found == open_.end()) {
        // The console's input and the other devices give nothing.
        if (r.bx < kFirstFileHandle) {
            r.ax = 0;
            SetCarry(r, false);
        } else {
            Fail(r, kInvalidHandle);
        }
        return;
    }
    if (!found->second.reading) {
        Fail(r, kAccessDenied);
        return;
    }
    // CX is at most 65535, so the count read fits AX. At the end of the file no bytes come and AX
    // is 0 with carry clear, which is how a program notices the end.
    auto bytes = machine_.files.Read(found->second.handle, r.cx);
    if (!bytes) {
        Fail(r, DosErrorCode(bytes.error()));
        return;
    }
    const std::string& read = bytes.value();
    for (std::size_t i = 0; i < read.size(); ++i) {
        core.WriteByte({r.ds, static_cast<std::uint16_t>(r.dx + i)},
                       static_cast<std::uint8_t>(read[i]));
    }
    // Seek works from this count, so it has to follow what was really read.
    found->second.position += static_cast<std::uint32_t>(read.size());
    r.ax = static_cast<std::uint16_t>(read.size());
    SetCarry(r, false);
}

void ProgramServices::WriteHandle(CpuRegisters& r, X86Core& core) {
    std::string bytes;
    for (std::uint16_t i = 0; i < r.cx; ++i) {
        bytes += static_cast<char>(core.ReadByte({r.ds, static_cast<std::uint16_t>(r.dx + i)}));
    }
    if (r.bx == kStandardOutput || r.bx == kStandardError) {
        for (const char c : bytes) {
            Teletype(static_cast<std::uint8_t>(c));
        }
        r.ax = r.cx;
        SetCarry(r, false);
        return;
    }
    const auto found = open_.find(r.bx);
    if (found == open_.end() || found->second.reading) {
        Fail(r, found == open_.end() ? kInvalidHandle : kAccessDenied);
        return;
    }
    const platform::FileStatus written = machine_.files.Write(found->second.handle, bytes);
    if (!written) {
        Fail(r, DosErrorCode(written.error()));
        return;
    }
    found->second.position += r.cx;
    r.ax = r.cx;
    SetCarry(r, false);
}

void ProgramServices::Seek(CpuRegisters& r) {
    const auto found = open_.find(r.bx);
    if (found == open_.end()) {
        Fail(r, kInvalidHandle);
        return;
    }
    OpenFile& file = found->second;
    const std::uint8_t origin = platform::LowByte(r.ax);
    // CX:DX is a signed 32-bit distance: FFFF:FFFC is -4. It is widened to 64 bits so that adding
    // the position cannot overflow.
    const auto offset =
        static_cast<std::int64_t>(static_cast<std::int32_t>((std::uint32_t{r.cx} << 16) | r.dx));
    // Asking for the position moves nothing, so it also works on a handle opened for writing; any
    // other seek needs a reading handle and an origin of 0 (start), 1 (current place) or 2 (end).
    const bool tellOnly = origin == 1 && offset == 0;
    if (!tellOnly && (!file.reading || origin > 2)) {
        Fail(r, kInvalidFunction);
        return;
    }
    if (!tellOnly) {
        // A file being read is opened again and read up to the new place.
        std::int64_t target = origin == 0 ? offset : file.position + offset;
        // The new handle is opened before the old one is closed, so a failure here leaves the
        // program's handle as it was.
        auto reopened = machine_.files.Open(file.path, platform::OpenMode::input);
        if (!reopened) {
            Fail(r, DosErrorCode(reopened.error()));
            return;
        }
        platform::IgnoreResult(machine_.files.Close(file.handle));
        file.handle = reopened.value();
        // The target was worked out above from the old position, so the reset has to come after
        // it. At position 10, a move of -4 gives 6, and six bytes are read from the start.
        file.position = 0;
        // The size is found by reading to the end; that uses up the handle, hence the second
        // opening.
        if (origin == 2) {
            std::int64_t size = 0;
            for (;;) {
                auto chunk = machine_.files.Read(file.handle, 32768);
                if (!chunk || chunk.value().empty()) {
                    break;
                }
                size += static_cast<std::int64_t>(chunk.value().size());
            }
            platform::IgnoreResult(machine_.files.Close(file.handle));
            auto again = machine_.files.Open(file.path, platform::OpenMode::input);
            if (!again) {
                // The old handle is closed by now, so the entry has to go; file refers into it and
                // must not be used after the erase.
                open_.erase(found);
                Fail(r, DosErrorCode(again.error()));
                return;
            }
            file.handle = again.value();
            target = size + offset;
        }
        if (target < 0) {
            Fail(r, kInvalidFunction);
            return;
        }
        // For a target of 100000 this reads three pieces of 32768 and one of 1696. If the file
        // ends first, the position stays at its end.
        while (file.position < target) {
            auto chunk = machine_.files.Read(
                file.handle,
                static_cast<std::size_t>(std::min<std::int64_t>(target - file.position, 32768)));
            if (!chunk || chunk.value().empty()) {
                break;
            }
            file.position += static_cast<std::uint32_t>(chunk.value().size());
        }
    }
    // The position goes back in two halves: 100000 is 186A0h, so DX is 1 and AX is 86A0h.
    r.dx = static_cast<std::uint16_t>(file.position >> 16);
    r.ax = static_cast<std::uint16_t>(file.position & 0xFFFF);
    SetCarry(r, false);
}

void ProgramServices::Teletype(std::uint8_t character) {
    platform::Screen& screen = machine_.screen;
    const int row = screen.CursorRow();
    const int column = screen.CursorColumn();
    switch (character) {
        case '\r':
            screen.Locate(row, 1);
            break;
        case '\n':
            screen.Print("", true);
            // A line feed only goes down, so the old column is restored; the row is asked for
            // again because Print has moved the cursor.
            screen.Locate(screen.CursorRow(), column);
            break;
        case '\b':
            screen.Locate(row, column > 1 ? column - 1 : 1);
            break;
        case '\a':
            break;
        default:
            screen.Print(std::string(1, static_cast<char>(character)), false);
            break;
    }
}

bool ProgramServices::Video(CpuRegisters& r, FarAddress caller) {
    platform::Screen& screen = machine_.screen;
    const std::uint8_t function = platform::HighByte(r.ax);
    switch (function) {
        case kVideoTeletype:
            Teletype(platform::LowByte(r.ax));
            return true;
        case kVideoSetCursor:
            // The BIOS counts rows and columns from 0, Screen from 1: DX=0 is row 1, column 1.
            screen.Locate(platform::HighByte(r.dx) + 1, platform::LowByte(r.dx) + 1);
            return true;
        case kVideoGetCursor:
            r.dx = platform::MakeWord(static_cast<std::uint8_t>(screen.CursorRow() - 1),
                                      static_cast<std::uint8_t>(screen.CursorColumn() - 1));
            r.cx = 0x0607;
            return true;
        case kVideoGetMode:
            r.ax = platform::MakeWord(platform::kScreenColumns, kColourTextMode);
            platform::SetHighByte(r.bx, 0);
            return true;
        default:
            return Unsupported("BIOS service 10h", function, caller);
    }
}

// A key found stays in pendingKey_, and both kinds of call look there first: a check can see the
// same key again and again until a read in Keys takes it out. Without wait the keyboard is polled
// once.
std::optional<platform::KeyPress> ProgramServices::NextKey(bool wait) {
    if (pendingKey_) {
        return pendingKey_;
    }
    for (long poll = 0; poll < (wait ? kKeyWaitPolls : 1); ++poll) {
        if (auto key = machine_.keyboard.Poll()) {
            pendingKey_ = key;
            return key;
        }
    }
    return std::nullopt;
}

bool ProgramServices::Keys(CpuRegisters& r, FarAddress caller) {
    const std::uint8_t function = platform::HighByte(r.ax);
    switch (function) {
        case kKeyRead:
        case kKeyReadExtended: {
            const auto key = NextKey(true);
            if (!key) {
                message_ =
                    "Program ended: no key came at " + AddressText(InstructionBefore(caller));
                errorLevel_ = kUnsupportedServiceLevel;
                return false;
            }
            pendingKey_.reset();
            r.ax = platform::MakeWord(key->scanCode, key->character);
            return true;
        }
        case kKeyCheck:
        case kKeyCheckExtended: {
            const auto key = NextKey(false);
            // The zero flag set means that there is no key, and AX then keeps what the program had
            // in it.
            SetZero(r, !key);
            if (key) {
                r.ax = platform::MakeWord(key->scanCode, key->character);
            }
            return true;
        }
        default:
            return Unsupported("BIOS service 16h", function, caller);
    }
}

}  // namespace horvil::sim
