// The key-script parser: the input is the text of a script.
#include <cstdlib>
#include <string_view>

#include "fuzz_entry.h"
#include "platform/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace horvil::headless;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KeyScript script = ParseKeyScript(text);
    // Statements or errors, never both; every error names its line.
    if (!script.ok() && !script.statements.empty()) {
        std::abort();
    }
    for (const ScriptError& error : script.errors) {
        if (error.line < 1 || error.message.empty()) {
            std::abort();
        }
    }
    if (!script.ok() && FormatScriptErrors(script).empty()) {
        std::abort();
    }
    return 0;
}
