/*
 * Reads typed values out of layered TOML tables and gathers each mistake as a line of text instead
 * of stopping at the first one. The reading methods get their nodes through one lookup, which
 * checks the type and marks the key as taken in the layers that hold it. The destructor then
 * reports the keys nobody took, so a reader must finish its reads before the table goes, and the
 * list of problems is complete only after that. Nested tables write to the same list but keep
 * their own record of taken keys.
 */
#include "strict_table.h"

#include <limits>
#include <utility>

namespace horvil::scenarios {

namespace {

// The phrases complete a sentence such as "limit must be an integer, not a string", so each
// carries its own article where it needs one.
std::string_view TypeName(toml::node_type type) {
    switch (type) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a number with a fraction";
        case toml::node_type::boolean:
            return "true or false";
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time:
            return "a date or time";
        case toml::node_type::none:
            break;
    }
    return "nothing";
}

}  // namespace

Problems::Problems(std::string file, std::string context)
    : file_(std::move(file)), context_(std::move(context)) {}

void Problems::Add(const toml::source_region& at, std::string_view what) {
    std::string line = file_;
    if (at.begin.line > 0) {
        line += ":" + std::to_string(at.begin.line);
    }
    line += ": ";
    if (!context_.empty()) {
        line += context_ + ": ";
    }
    lines_.push_back(line + std::string(what));
}

void Problems::Add(std::string_view what) {
    Add(toml::source_region{}, what);
}

// `taken_` is sized from the member `layers_`, not from the parameter, which is already moved
// from; this relies on `layers_` being declared first. The two stay parallel, one set for each
// layer.
StrictTable::StrictTable(std::vector<Layer> layers, std::string path, Problems& problems)
    : layers_(std::move(layers)),
      taken_(layers_.size()),
      path_(std::move(path)),
      problems_(&problems) {}

// The source must end up without layers, because its destructor still runs and would report their
// keys. The taken keys move along, so reads made before the move still count.
StrictTable::StrictTable(StrictTable&& other) noexcept
    : layers_(std::exchange(other.layers_, {})),
      taken_(std::exchange(other.taken_, {})),
      path_(std::move(other.path_)),
      problems_(other.problems_) {}

StrictTable::~StrictTable() {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        for (const auto& [key, node] : *layers_[i].table) {
            // A key left unread in two layers gives two problems, each with its own line in the
            // file.
            if (!layers_[i].hidden.contains(key.str()) && !taken_[i].contains(key.str())) {
                problems_->Add(key.source(), "unknown key " + PathOf(key.str()));
            }
        }
    }
}

void StrictTable::Missing(std::string_view key) {
    problems_->Add(PathOf(key) + " is missing");
}

// Null means that no visible layer holds the key with the right type. With an integer in the first
// layer and a string in the second, asking for a string reports the first and returns the second.
const toml::node* StrictTable::Find(std::string_view key, toml::node_type type, Need need) {
    const toml::node* found = nullptr;
    bool present = false;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i].hidden.contains(key)) {
            continue;
        }
        const toml::node* node = layers_[i].table->get(key);
        if (node == nullptr) {
            continue;
        }
        // Set before the type check, so that a needed key of the wrong type is not also called
        // missing.
        present = true;
        // The loop goes on after a match to reach this line for later layers too; otherwise a
        // value overridden by an earlier layer would be reported as unknown.
        taken_[i].emplace(key);
        if (node->type() != type) {
            problems_->Add(node->source(), PathOf(key) + " must be " + std::string(TypeName(type)) +
                                               ", not " + std::string(TypeName(node->type())));
        } else if (found == nullptr) {
            found = node;
        }
    }
    if (!present && need == Need::required) {
        Missing(key);
    }
    return found;
}

// A value of the wrong type also leaves `into` as it was, so a default set by the caller survives.
void StrictTable::Read(std::string_view key, std::string& into, Need need) {
    if (const toml::node* node = Find(key, toml::node_type::string, need)) {
        into = node->as_string()->get();
    }
}

void StrictTable::Read(std::string_view key, std::optional<std::string>& into) {
    if (const toml::node* node = Find(key, toml::node_type::string, Need::optional)) {
        into = node->as_string()->get();
    }
}

void StrictTable::Read(std::string_view key, bool& into) {
    if (const toml::node* node = Find(key, toml::node_type::boolean, Need::optional)) {
        into = node->as_boolean()->get();
    }
}

std::optional<int> StrictTable::IntegerAt(std::string_view key, Need need) {
    const toml::node* node = Find(key, toml::node_type::integer, need);
    if (node == nullptr) {
        return std::nullopt;
    }
    const std::int64_t value = node->as_integer()->get();
    // TOML integers have 64 bits. The check comes before the cast, so with a 32-bit `int`
    // 3000000000 is reported rather than wrapped.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        problems_->Add(node->source(), PathOf(key) + " is out of range");
        return std::nullopt;
    }
    return static_cast<int>(value);
}

void StrictTable::Read(std::string_view key, int& into, Need need) {
    if (const auto value = IntegerAt(key, need)) {
        into = *value;
    }
}

void StrictTable::Read(std::string_view key, std::optional<int>& into) {
    if (const auto value = IntegerAt(key, Need::optional)) {
        into = value;
    }
}

// Lists of several layers are not joined: the first layer with an array gives the whole list.
void StrictTable::Read(std::string_view key, std::vector<std::string>& into, Need need) {
    const toml::node* node = Find(key, toml::node_type::array, need);
    if (node == nullptr) {
        return;
    }
    std::vector<std::string> strings;
    const toml::array& array = *node->as_array();
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (const auto* text = array[i].as_string()) {
            strings.push_back(text->get());
        } else {
            problems_->Add(array[i].source(), PathOf(key) + "[" + std::to_string(i) +
                                                  "] must be a string, not " +
                                                  std::string(TypeName(array[i].type())));
        }
    }
    // Replaces the old contents, even with an empty list. Elements of another type are left out:
    // ["a", 5, "b"] reports index 1 and gives "a" and "b".
    into = std::move(strings);
}

void StrictTable::Read(std::string_view key, std::map<std::string, std::string>& into) {
    // The last layer first, so that the layers before it win.
    Find(key, toml::node_type::table, Need::optional);
    // The lookup above serves only to take the key and report wrong types; its result covers one
    // layer, while the merge needs them all.
    for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
        if (layer->hidden.contains(key)) {
            continue;
        }
        const toml::table* table = layer->table->get_as<toml::table>(key);
        if (table == nullptr) {
            continue;
        }
        for (const auto& [name, value] : *table) {
            if (const auto* text = value.as_string()) {
                // Later writes overwrite: with a="1" in the first layer and a="2", b="3" in the
                // second, the result is a="1", b="3". Entries already in `into` under other names
                // stay.
                into[std::string(name.str())] = text->get();
            } else {
                problems_->Add(value.source(), PathOf(key) + "." + std::string(name.str()) +
                                                   " must be a string, not " +
                                                   std::string(TypeName(value.type())));
            }
        }
    }
}

std::optional<StrictTable> StrictTable::Table(std::string_view key, Need need) {
    if (Find(key, toml::node_type::table, need) == nullptr) {
        return std::nullopt;
    }
    std::vector<Layer> layers;
    for (const Layer& layer : layers_) {
        if (layer.hidden.contains(key)) {
            continue;
        }
        if (const toml::table* table = layer.table->get_as<toml::table>(key)) {
            // Hidden keys apply to one level only, so the inner table starts with none.
            layers.push_back({table, {}});
        }
    }
    return StrictTable(std::move(layers), PathOf(key) + ".", *problems_);
}

// An empty array satisfies a needed key and gives no tables, the same result as an absent one.
std::vector<StrictTable> StrictTable::Tables(std::string_view key, Need need) {
    std::vector<StrictTable> tables;
    const toml::node* node = Find(key, toml::node_type::array, need);
    if (node == nullptr) {
        return tables;
    }
    const toml::array& array = *node->as_array();
    for (std::size_t i = 0; i < array.size(); ++i) {
        // The index is the position in the file. Elements that are not tables are skipped, so a
        // table's place in the result can be lower than the number in its path.
        const std::string place = PathOf(key) + "[" + std::to_string(i) + "]";
        if (const toml::table* table = array[i].as_table()) {
            tables.emplace_back(std::vector<Layer>{{table, {}}}, place + ".", *problems_);
        } else {
            problems_->Add(array[i].source(), place + " must be a table, not " +
                                                  std::string(TypeName(array[i].type())));
        }
    }
    return tables;
}

}  // namespace horvil::scenarios
