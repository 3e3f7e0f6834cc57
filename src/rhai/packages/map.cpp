#include "rhai/packages/packages.hpp"
#include "rhai/value_ops.hpp"

namespace rhai::packages {
namespace {

Value len(CallContext&, Args args) { return Value::integer(static_cast<Int>(args[0]->as_map().size())); }

Value contains(CallContext&, Args args) {
    return Value::boolean(args[0]->as_map().count(args[1]->as_string()) != 0);
}

Value keys(CallContext&, Args args) {
    Array out;
    for (const auto& entry : args[0]->as_map()) out.push_back(Value::string(entry.first));
    return Value::array(std::move(out));
}

Value values(CallContext&, Args args) {
    Array out;
    for (const auto& entry : args[0]->as_map()) out.push_back(entry.second);
    return Value::array(std::move(out));
}

Value remove(CallContext&, Args args) {
    Map& map = args[0]->map_mut();
    const auto it = map.find(args[1]->as_string());
    if (it == map.end()) return Value();
    Value out = std::move(it->second);
    map.erase(it);
    return out;
}

Value merge(CallContext&, Args args) {
    Map out = args[0]->as_map();
    for (const auto& [k, v] : args[1]->as_map()) out.insert_or_assign(k, v);
    return Value::map(std::move(out));
}

}  // namespace

void register_map(Engine& engine) {
    engine.register_fn("len", {kMap}, len);
    engine.register_fn("contains", {kMap, kString}, contains);
    engine.register_fn("keys", {kMap}, keys);
    engine.register_fn("values", {kMap}, values);
    engine.register_fn("remove", {kMap, kString}, remove, FnFlags::Mutating);
    engine.register_fn("+", {kMap, kMap}, merge);
}

}  // namespace rhai::packages
