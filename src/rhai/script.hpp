#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rhai {

struct FnDef;
struct BlockStmt;
struct Code;
struct ScriptBody;

// A function a compiled script defines.
struct FunctionInfo {
    std::string name;
    std::vector<std::string> params;
    bool is_private = false;
};

// A compiled script: immutable and cheap to copy. A script and the engine
// running it are used by one thread at a time.
class Script {
public:
    Script() = default;
    explicit Script(std::shared_ptr<ScriptBody> body);

    // Every function the script defines, in source order, private ones and
    // the generated functions of closures (named anon$...) included.
    const std::vector<FunctionInfo>& functions() const;
    bool has_function(std::string_view name, std::size_t param_count) const;

    // The name used in error texts, e.g. "mod/scripts/a.rhai".
    const std::string& source_name() const { return source_; }
    void set_source_name(std::string name) { source_ = std::move(name); }

    const ScriptBody& body() const { return *body_; }

private:
    std::shared_ptr<ScriptBody> body_;
    std::string source_;
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct ScriptBody {
    ScriptBody();
    ~ScriptBody();
    std::vector<std::unique_ptr<FnDef>> functions;
    std::unordered_map<std::string, std::vector<const FnDef*>, StringHash, std::equal_to<>> by_name;
    std::vector<FunctionInfo> infos;
    std::unique_ptr<BlockStmt> main;
    std::uint32_t main_slots = 0;
    std::shared_ptr<const Code> main_code;
    std::vector<std::string> globals;
    // Every variable declaration, each linked to the previous declaration in
    // view: the chain from any entry lists the variables visible there.
    struct Declaration {
        std::string name;
        std::int32_t previous;
        std::int32_t slot;
        std::uint32_t scope;  // which function's frame holds the slot
        bool is_const;
    };
    std::vector<Declaration> declarations;

    // The untyped script function of this name and argument count, else null.
    const FnDef* find(std::string_view name, std::size_t arity) const;
    // For method calls: a function typed for `type` first, then an untyped one.
    const FnDef* find_method(std::string_view name, std::size_t arity, std::string_view type) const;
};

}  // namespace rhai
