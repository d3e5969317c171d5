// Reading a TOML table strictly, for files that a person writes and a test
// trusts: every key is read as the type it must have, a needed key that is
// missing is named, and every key that the reader never asked for is an
// error, so that a misspelt key cannot silently check nothing.
//
// A table may be made of layers: the first layer that holds a key gives its
// value, and a key that names a table in several layers gives a table made
// of those layers in the same order. The cases of a scenario file are laid
// this way over the keys they share.
#pragma once

#include <toml++/toml.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace horvil::scenarios {

// What is wrong with one file, a line for each problem:
// "FILE:LINE: CONTEXT: what" (no LINE when there is none to name, no
// CONTEXT when the file holds one scenario).
class Problems {
public:
    Problems(std::string file, std::string context);
    void Add(const toml::source_region& at, std::string_view what);
    void Add(std::string_view what);
    const std::vector<std::string>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }

private:
    std::string file_;
    std::string context_;
    std::vector<std::string> lines_;
};

enum class Need { optional, required };

class StrictTable {
public:
    struct Layer {
        const toml::table* table = nullptr;
        std::set<std::string, std::less<>> hidden;  // keys the reader never sees
    };

    // `path` is the table's place in the file ("" for the root, else
    // "expect." or "before[0]."); `problems` outlives the table.
    StrictTable(std::vector<Layer> layers, std::string path, Problems& problems);
    StrictTable(StrictTable&& other) noexcept;
    StrictTable& operator=(StrictTable&&) = delete;
    StrictTable(const StrictTable&) = delete;
    StrictTable& operator=(const StrictTable&) = delete;
    // Reports every key of every layer that was not read as unknown.
    ~StrictTable();

    // Each Read leaves `into` as it is when no layer holds the key.
    void Read(std::string_view key, std::string& into, Need need = Need::optional);
    void Read(std::string_view key, std::optional<std::string>& into);
    void Read(std::string_view key, bool& into);
    void Read(std::string_view key, int& into, Need need = Need::optional);
    void Read(std::string_view key, std::optional<int>& into);
    void Read(std::string_view key, std::vector<std::string>& into, Need need = Need::optional);
    // A table whose own keys are free and whose values are strings; the
    // layers merge key by key.
    void Read(std::string_view key, std::map<std::string, std::string>& into);

    // The table at `key`, made of the layers that hold one; nothing when
    // none does (reported when it is needed).
    std::optional<StrictTable> Table(std::string_view key, Need need = Need::optional);
    // The tables of the array of tables at `key`, from the first layer that
    // holds it; none when no layer does.
    std::vector<StrictTable> Tables(std::string_view key, Need need = Need::optional);

    // Where `key` stands in the file, for a problem of its value.
    std::string PathOf(std::string_view key) const { return path_ + std::string(key); }
    Problems& problems() { return *problems_; }

private:
    // The node at `key` in the first layer holding it whose type is `type`;
    // every layer's node at `key` is taken, and one of another type reported.
    const toml::node* Find(std::string_view key, toml::node_type type, Need need);
    std::optional<int> IntegerAt(std::string_view key, Need need);
    void Missing(std::string_view key);

    std::vector<Layer> layers_;
    std::vector<std::set<std::string, std::less<>>> taken_;  // for each layer
    std::string path_;
    Problems* problems_;
};

}  // namespace horvil::scenarios
