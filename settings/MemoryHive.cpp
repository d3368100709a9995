#include "settings/MemoryHive.h"

#include "settings/RegistryValue.h"

#include <algorithm>
#include <utility>

namespace murello {

namespace {

// Components of a '\'-separated path; empty components are ignored.
std::vector<std::string_view> Split(std::string_view path) {
    // The parts are views into path, so they last only as long as the caller's text.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto pos = path.find('\\');
        const auto part = path.substr(0, pos);
        if (!part.empty()) {
            parts.push_back(part);
        }
        // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop
        // would never end.
        if (pos == std::string_view::npos) {
            break;
        }
        path.remove_prefix(pos + 1);
    }
    return parts;
}

std::string Join(std::string_view base, std::string_view rest) {
    std::string out(base);
    for (const auto part : Split(rest)) {
        if (!out.empty()) {
            out += '\\';
        }
        out += part;
    }
    return out;
}

}  // namespace

// One key: its values and subkeys in the order they were added. Children are shared so that an
// open MemoryKey keeps its node alive after RemoveKey has unlinked it. Nothing here locks; once
// the hive is in use, the caller holds State::mutex.
struct MemoryHive::Node {
    std::string name;
    std::vector<std::pair<std::string, Value>> values;
    std::vector<std::shared_ptr<Node>> children;

    std::shared_ptr<Node> Child(std::string_view childName) const {
        for (const auto& c : children) {
            if (SameRegName(c->name, childName)) {
                return c;
            }
        }
        return nullptr;
    }
    // A key keeps the spelling it was first created with; a later call with a matching name finds
    // that node.
    std::shared_ptr<Node> ChildOrNew(std::string_view childName) {
        if (auto c = Child(childName)) {
            return c;
        }
        auto c = std::make_shared<Node>();
        c->name = std::string(childName);
        children.push_back(c);
        return c;
    }
    // The pointer goes into the values vector, so adding or erasing a value may invalidate it.
    Value* Find(std::string_view valueName) {
        for (auto& [n, v] : values) {
            if (SameRegName(n, valueName)) {
                return &v;
            }
        }
        return nullptr;
    }
    void Put(std::string_view valueName, Value v) {
        if (Value* existing = Find(valueName)) {
            *existing = std::move(v);
        } else {
            values.emplace_back(std::string(valueName), std::move(v));
        }
    }
};

struct MemoryHive::State {
    mutable std::mutex mutex;
    std::shared_ptr<Node> root = std::make_shared<Node>();
    std::vector<std::string> failedPaths;  // lower case, normalised
    bool failWrites = false;
    bool failQueries = false;
    std::optional<int> writesLeft;  // set: writes that still succeed before every later one fails
    std::vector<Entry> writes;
    std::vector<Entry> queries;

    // A failing path also covers the keys below it. The separator test keeps siblings apart: with
    // software\a listed, Software\A\B fails but Software\AB does not.
    bool Fails(const std::string& fullPath) const {
        const std::string lower = LowerRegName(fullPath);
        return std::any_of(failedPaths.begin(), failedPaths.end(), [&](const std::string& f) {
            return lower == f ||
                   (lower.size() > f.size() && lower.compare(0, f.size(), f) == 0 && lower[f.size()] == '\\');
        });
    }
    // Walks from node along rest; creates missing keys when create is set.
    static std::shared_ptr<Node> Walk(std::shared_ptr<Node> node, std::string_view rest, bool create) {
        // An empty rest returns the starting node itself. Without create, a missing part yields
        // null; with create, the result is null only if the starting node was.
        for (const auto part : Split(rest)) {
            if (!node) {
                return nullptr;
            }
            node = create ? node->ChildOrNew(part) : node->Child(part);
        }
        return node;
    }
};

namespace {

class MemoryKey : public RegistryKey {
  public:
    MemoryKey(std::shared_ptr<MemoryHive::State> state, std::shared_ptr<MemoryHive::Node> node,
              std::string path)
        : state_(std::move(state)), node_(std::move(node)), path_(std::move(path)) {}

    RegStatus QueryValue(std::string_view name, std::uint32_t* type, std::uint8_t* data,
                         std::uint32_t* size) override {
        std::lock_guard lock(state_->mutex);
        if (data != nullptr && size == nullptr) {
            return kErrorInvalidParameter;
        }
        // Logged before the outcome is known, so refused queries and queries for missing values
        // are recorded too; only the invalid call above is not.
        state_->queries.push_back({path_, std::string(name), {}});
        if (state_->failQueries) {
            return kErrorAccessDenied;
        }
        const MemoryHive::Value* v = node_->Find(name);
        if (v == nullptr) {
            return kErrorFileNotFound;
        }
        return AnswerQuery(v->type, v->bytes, type, data, size);
    }

    RegStatus SetValue(std::string_view name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size) override {
        std::lock_guard lock(state_->mutex);
        if (data == nullptr && size != 0) {
            return kErrorInvalidParameter;
        }
        // An unset writesLeft never equals 0, so it sets no limit. With writesLeft at 2, two
        // writes succeed, counting down to 1 and 0, and the third is refused. Refused writes are
        // neither logged nor stored.
        if (state_->failWrites || state_->writesLeft == 0) {
            return kErrorAccessDenied;
        }
        // This tests whether a limit is set, not whether its number is nonzero.
        if (state_->writesLeft) {
            --*state_->writesLeft;
        }
        MemoryHive::Value v{type, data != nullptr ? std::vector<std::uint8_t>(data, data + size)
                                                  : std::vector<std::uint8_t>{}};
        // The log takes a copy first, because the next line moves v into the node.
        state_->writes.push_back({path_, std::string(name), v});
        node_->Put(name, std::move(v));
        return kErrorSuccess;
    }

    RegStatus OpenSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) override {
        return Open(name, false, out);
    }
    RegStatus CreateSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) override {
        return Open(name, true, out);
    }

  private:
    RegStatus Open(std::string_view name, bool create, std::unique_ptr<RegistryKey>& out) {
        std::lock_guard lock(state_->mutex);
        out.reset();
        const std::string full = Join(path_, name);
        if (state_->Fails(full)) {
            return kErrorAccessDenied;
        }
        auto node = MemoryHive::State::Walk(node_, name, create);
        if (!node) {
            return kErrorFileNotFound;
        }
        out = std::make_unique<MemoryKey>(state_, std::move(node), full);
        return kErrorSuccess;
    }

    std::shared_ptr<MemoryHive::State> state_;
    std::shared_ptr<MemoryHive::Node> node_;
    // Serves the logs and the failure check; values are reached through node_.
    std::string path_;
};

// Depth first, a key's values before those of its subkeys. A key without values adds no entry, and
// the root's empty path gives top-level keys no leading backslash.
void Collect(const MemoryHive::Node& node, const std::string& path, std::vector<MemoryHive::Entry>& out) {
    for (const auto& [name, v] : node.values) {
        out.push_back({path, name, v});
    }
    for (const auto& c : node.children) {
        Collect(*c, path.empty() ? c->name : path + '\\' + c->name, out);
    }
}

}  // namespace

// Software exists from the start, so opening it succeeds on a fresh hive.
MemoryHive::MemoryHive() : state_(std::make_shared<State>()) {
    state_->root->ChildOrNew("Software");
}

MemoryHive::~MemoryHive() = default;

RegStatus MemoryHive::OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) {
    std::lock_guard lock(state_->mutex);
    out.reset();
    const std::string full = Join("", path);
    if (state_->Fails(full)) {
        return kErrorAccessDenied;
    }
    auto node = State::Walk(state_->root, path, false);
    if (!node) {
        return kErrorFileNotFound;
    }
    out = std::make_unique<MemoryKey>(state_, std::move(node), full);
    return kErrorSuccess;
}

// Creates missing parents as well, and neither consults the failing paths nor counts as an open.
void MemoryHive::CreateKey(std::string_view path) {
    std::lock_guard lock(state_->mutex);
    State::Walk(state_->root, path, true);
}

bool MemoryHive::HasKey(std::string_view path) const {
    std::lock_guard lock(state_->mutex);
    return State::Walk(state_->root, path, false) != nullptr;
}

void MemoryHive::RemoveKey(std::string_view path) {
    std::lock_guard lock(state_->mutex);
    auto parts = Split(path);
    // An empty path would mean the root, which has no parent to be unlinked from.
    if (parts.empty()) {
        return;
    }
    const auto last = parts.back();
    parts.pop_back();
    std::shared_ptr<Node> parent = state_->root;
    for (const auto part : parts) {
        parent = parent ? parent->Child(part) : nullptr;
    }
    if (!parent) {
        return;
    }
    auto& ch = parent->children;
    ch.erase(std::remove_if(ch.begin(), ch.end(), [&](const auto& c) { return SameRegName(c->name, last); }),
             ch.end());
}

// Creates the key if needed and stores the value without logging it; the write failure switches do
// not apply.
void MemoryHive::Set(std::string_view path, std::string_view name, std::uint32_t type,
                     std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(state_->mutex);
    State::Walk(state_->root, path, true)->Put(name, Value{type, std::move(bytes)});
}

void MemoryHive::SetString(std::string_view path, std::string_view name, std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The terminating zero is stored as part of the value, so "ab" takes three bytes.
    bytes.push_back(0);
    Set(path, name, kRegSz, std::move(bytes));
}

void MemoryHive::SetDword(std::string_view path, std::string_view name, std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    Set(path, name, kRegDword, std::move(bytes));
}

void MemoryHive::RemoveValue(std::string_view path, std::string_view name) {
    std::lock_guard lock(state_->mutex);
    auto node = State::Walk(state_->root, path, false);
    if (!node) {
        return;
    }
    auto& vs = node->values;
    vs.erase(std::remove_if(vs.begin(), vs.end(), [&](const auto& p) { return SameRegName(p.first, name); }),
             vs.end());
}

// Returns a copy, which stays valid once the lock is released.
std::optional<MemoryHive::Value> MemoryHive::Get(std::string_view path, std::string_view name) const {
    std::lock_guard lock(state_->mutex);
    auto node = State::Walk(state_->root, path, false);
    if (!node) {
        return std::nullopt;
    }
    const Value* v = node->Find(name);
    return v != nullptr ? std::optional<Value>(*v) : std::nullopt;
}

std::optional<std::string> MemoryHive::GetString(std::string_view path, std::string_view name) const {
    // Get takes the lock; holding it here as well would deadlock.
    const auto v = Get(path, name);
    if (!v || v->type != kRegSz) {
        return std::nullopt;
    }
    std::string text(v->bytes.begin(), v->bytes.end());
    // Drops one terminator at most; text stored without one comes back whole.
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

std::optional<std::uint32_t> MemoryHive::GetDword(std::string_view path, std::string_view name) const {
    const auto v = Get(path, name);
    if (!v || v->type != kRegDword || v->bytes.size() != 4) {
        return std::nullopt;
    }
    std::uint32_t out = 0;
    // Starts at the highest byte, undoing the order SetDword stores.
    for (int i = 3; i >= 0; --i) {
        out = (out << 8) | v->bytes[static_cast<std::size_t>(i)];
    }
    return out;
}

std::vector<MemoryHive::Entry> MemoryHive::AllValues() const {
    std::lock_guard lock(state_->mutex);
    std::vector<Entry> out;
    Collect(*state_->root, "", out);
    return out;
}

std::vector<MemoryHive::Entry> MemoryHive::Writes() const {
    std::lock_guard lock(state_->mutex);
    return state_->writes;
}

// Empties the query log too; the open count and the failure switches stay.
void MemoryHive::ClearWrites() {
    std::lock_guard lock(state_->mutex);
    state_->writes.clear();
    state_->queries.clear();
}

std::vector<MemoryHive::Entry> MemoryHive::Queries() const {
    std::lock_guard lock(state_->mutex);
    return state_->queries;
}

// Adds to the list, and no method here takes a path off again. Keys already open keep reading and
// writing their values.
void MemoryHive::FailOpen(std::string_view path) {
    std::lock_guard lock(state_->mutex);
    state_->failedPaths.push_back(LowerRegName(Join("", path)));
}

void MemoryHive::FailWrites(bool fail) {
    std::lock_guard lock(state_->mutex);
    state_->failWrites = fail;
}

void MemoryHive::FailQueries(bool fail) {
    std::lock_guard lock(state_->mutex);
    state_->failQueries = fail;
}

// Zero refuses the very next write, and nullopt lifts the limit. FailWrites refuses writes
// regardless of this count and does not use it up.
void MemoryHive::FailWritesAfter(std::optional<int> writes) {
    std::lock_guard lock(state_->mutex);
    state_->writesLeft = writes;
}

}  // namespace murello
