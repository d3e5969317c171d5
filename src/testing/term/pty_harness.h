// For the front end's tests and measurements: a child process on a pseudo
// terminal whose output goes into an in-memory terminal emulator, so that a
// test can type keys, resize the terminal and read back every cell.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace horvil::term::testing {

// An environment variable for the child: a value, or unset.
using EnvironmentSetting = std::pair<std::string, std::optional<std::string>>;

class PtySession {
public:
    using Milliseconds = std::chrono::milliseconds;

    // Runs `child` in a new process whose terminal is a pty of `rows` x
    // `columns`; its result is the exit code.
    PtySession(int rows, int columns, const std::vector<EnvironmentSetting>& environment,
               const std::function<int()>& child)
        : rows_(rows), columns_(columns) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            throw std::runtime_error("openpty failed");
        }
        tcgetattr(master_, &initialSettings_);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(master_);
            login_tty(slave_);
            for (const auto& [name, value] : environment) {
                if (value) {
                    setenv(name.c_str(), value->c_str(), 1);
                } else {
                    unsetenv(name.c_str());
                }
            }
            _exit(child());
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        vterm_ = vterm_new(rows, columns);
        vterm_set_utf8(vterm_, 1);
        vterm_output_set_callback(vterm_, &PtySession::SendToChild, this);
        screen_ = vterm_obtain_screen(vterm_);
        callbacks_.bell = &PtySession::CountBell;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }

    ~PtySession() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        vterm_free(vterm_);
        close(master_);
        if (slave_ >= 0) {
            close(slave_);
        }
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads output until `done` holds or `timeout` passes; true when it held.
    bool PumpUntil(const std::function<bool()>& done, Milliseconds timeout = Milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            ReadOutput(Milliseconds(10));
        }
        return true;
    }
    // Reads output until none has come for `quiet`.
    void PumpUntilQuiet(Milliseconds quiet = Milliseconds(100)) {
        while (ReadOutput(quiet)) {
        }
    }
    // Reads what arrives within `wait`; true when something arrived.
    bool ReadOutput(Milliseconds wait) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) {
            return false;
        }
        char bytes[4096];
        const ssize_t count = read(master_, bytes, sizeof bytes);
        if (count <= 0) {
            std::this_thread::sleep_for(wait);
            return false;
        }
        bytesRead_ += static_cast<std::size_t>(count);
        if (capturing_) {
            captured_.append(bytes, static_cast<std::size_t>(count));
        }
        vterm_input_write(vterm_, bytes, static_cast<std::size_t>(count));
        return true;
    }

    // Row `row` (0-based) as UTF-8, trailing blanks removed.
    std::string RowText(int row) const {
        std::string text;
        for (int column = 0; column < columns_; ++column) {
            const VTermScreenCell cell = CellAt(row, column);
            AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    bool ScreenContains(const std::string& text) const {
        for (int row = 0; row < rows_; ++row) {
            if (RowText(row).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    VTermScreenCell CellAt(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }

    // Where the emulator's cursor stands, 0-based.
    int CursorRow() const { return CursorPosition().row; }
    int CursorColumn() const { return CursorPosition().col; }

    void TypeKey(VTermKey key) { vterm_keyboard_key(vterm_, key, VTERM_MOD_NONE); }
    void TypeCharacter(char32_t character) {
        vterm_keyboard_unichar(vterm_, static_cast<uint32_t>(character), VTERM_MOD_NONE);
    }
    void TypeBytes(std::string_view bytes) { WriteAll(bytes.data(), bytes.size()); }

    // Resizes the pty (the child gets SIGWINCH) and the emulator.
    void Resize(int rows, int columns) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
        vterm_set_size(vterm_, rows, columns);
        rows_ = rows;
        columns_ = columns;
    }

    // The child's wait status once it has ended within `timeout`.
    std::optional<int> WaitForExit(Milliseconds timeout = Milliseconds(5000)) {
        PumpUntil(
            [this] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    status_ = status;
                }
                return status_.has_value();
            },
            timeout);
        PumpUntilQuiet(Milliseconds(20));
        return status_;
    }
    // Closes the test's own end of the child's terminal, so that the child's
    // terminal hangs up when the session closes it.
    void CloseSlave() {
        close(slave_);
        slave_ = -1;
    }
    void CloseMaster() {
        close(master_);
        master_ = open("/dev/null", O_RDONLY);
    }

    termios Settings() const {
        termios settings{};
        tcgetattr(master_, &settings);
        return settings;
    }
    const termios& initialSettings() const { return initialSettings_; }
    std::size_t bytesRead() const { return bytesRead_; }
    // Keeps the bytes that arrive from now on, until `TakeCaptured`.
    void StartCapture() { capturing_ = true; }
    std::string TakeCaptured() {
        capturing_ = false;
        return std::exchange(captured_, {});
    }
    int bells() const { return bells_; }
    // The emulated screen's rows, as RowText gives them, when the first bell
    // rang; empty before it has.
    const std::vector<std::string>& screenAtFirstBell() const { return screenAtFirstBell_; }
    pid_t pid() const { return pid_; }

private:
    VTermPos CursorPosition() const {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
        return position;
    }
    static void SendToChild(const char* bytes, size_t length, void* user) {
        static_cast<PtySession*>(user)->WriteAll(bytes, length);
    }
    static int CountBell(void* user) {
        auto* session = static_cast<PtySession*>(user);
        if (session->bells_++ == 0) {
            for (int row = 0; row < session->rows_; ++row) {
                session->screenAtFirstBell_.push_back(session->RowText(row));
            }
        }
        return 1;
    }
    void WriteAll(const char* bytes, std::size_t length) {
        while (length > 0) {
            const ssize_t written = write(master_, bytes, length);
            if (written <= 0) {
                return;
            }
            bytes += written;
            length -= static_cast<std::size_t>(written);
        }
    }
    static void AppendUtf8(std::string& text, char32_t c) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    int rows_;
    int columns_;
    int master_ = -1;
    int slave_ = -1;
    termios initialSettings_{};
    pid_t pid_ = -1;
    std::optional<int> status_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    std::size_t bytesRead_ = 0;
    bool capturing_ = false;
    std::string captured_;
    int bells_ = 0;
    std::vector<std::string> screenAtFirstBell_;
};

// The settings of a terminal that matter for putting it back, compared.
inline bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace horvil::term::testing
