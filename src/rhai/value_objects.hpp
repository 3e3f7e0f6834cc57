/*
 * Defines the heap objects that non-scalar values point to, and the inline Value and MapKey
 * accessors that reach into them. Every accessor casts the value's p_ pointer to the object struct
 * for its type, so each one may only be called on a value of that type. String objects are shared
 * by reference count between string values and map keys. The writable accessors call make_unique
 * before handing out a reference and clear the object's size memo, so a remembered aggregate size
 * never outlives a write.
 */
#pragma once

// Included by rhai/map.hpp once Map is complete; include rhai/value.hpp.

#include <cstdint>
#include <memory>
#include <string>

#include "rhai/map.hpp"
#include "rhai/object_pool.hpp"
#include "rhai/value.hpp"

namespace rhai {

// The heap objects behind values, here so that reading a value's contents
// costs no call: the evaluator reads them all the time.
namespace objects {

// String objects come from object_pool blocks; the static_assert below keeps the struct within one
// block's size.
struct StringObject : HeapObject {
    std::string value;
    static void* operator new(std::size_t) { return object_pool::allocate(); }
    static void operator delete(void* block) noexcept { object_pool::release(block); }
};
static_assert(sizeof(StringObject) <= object_pool::kBlockSize);
struct ArrayObject : HeapObject {
    Array value;
    // Aggregate size of this array and everything inside it, filled by remember_size and trusted
    // only while valid is set.
    SizeMemo memo;
};
struct MapObject : HeapObject {
    Map value;
    SizeMemo memo;
};
struct BlobObject : HeapObject {
    Blob value;
};
struct RangeObject : HeapObject {
    RangeValue value;
};
struct FnPtrObject : HeapObject {
    FnPtr value;
    SizeMemo memo;
};
struct IteratorObject : HeapObject {
    std::unique_ptr<const IterSource> value;
};
struct SharedObject : HeapObject {
    Value value;
    // Count of outstanding borrows of the shared cell's inner value, reached through
    // shared_borrows.
    std::uint32_t borrows = 0;
};

}  // namespace objects

inline const std::string& Value::as_string() const { return static_cast<const objects::StringObject*>(p_)->value; }
inline const Array& Value::as_array() const { return static_cast<const objects::ArrayObject*>(p_)->value; }
inline const Map& Value::as_map() const { return static_cast<const objects::MapObject*>(p_)->value; }
inline const Blob& Value::as_blob() const { return static_cast<const objects::BlobObject*>(p_)->value; }
inline const FnPtr& Value::as_fn_ptr() const { return static_cast<const objects::FnPtrObject*>(p_)->value; }
// Returns a copy of the range, not a reference like the other accessors.
inline RangeValue Value::as_range() const { return static_cast<const objects::RangeObject*>(p_)->value; }
inline const IterSource& Value::as_iterator() const { return *static_cast<const objects::IteratorObject*>(p_)->value; }
inline Value& Value::shared_inner() const { return static_cast<objects::SharedObject*>(p_)->value; }
inline std::uint32_t& Value::shared_borrows() const { return static_cast<objects::SharedObject*>(p_)->borrows; }

inline MapKey::MapKey(std::string_view text, std::uint32_t hash)
    : text_(new objects::StringObject{{}, std::string(text)}), hash_(hash) {}
// Shares the string value's object and counts the key as one more holder of it; the hash is taken
// as given and not recomputed.
inline MapKey::MapKey(const Value& string, std::uint32_t hash) noexcept : text_(string.p_), hash_(hash) {
    ++text_->refs;
}
inline MapKey::MapKey(const Value& string) noexcept : MapKey(string, key_hash(string.as_string())) {}
// text_ may be null, and a null key releases nothing; the last holder destroys the string object.
inline MapKey::~MapKey() {
    if (text_ != nullptr && --text_->refs == 0) Value::destroy(Type::String, text_);
}
inline const std::string& MapKey::str() const { return static_cast<const objects::StringObject*>(text_)->value; }
// Counts the returned Value as another holder of the same string object, so the key and the value
// can be released independently.
inline Value MapKey::value() const {
    ++text_->refs;
    return Value::heap(Type::String, text_);
}

inline std::string& Value::string_mut() {
    make_unique();
    return static_cast<objects::StringObject*>(p_)->value;
}
inline Array& Value::array_mut() {
    make_unique();
    auto* object = static_cast<objects::ArrayObject*>(p_);
    // A write may change the aggregate size, so the memo is invalidated before the reference is
    // handed out.
    object->memo.valid = false;
    return object->value;
}
inline Map& Value::map_mut() {
    make_unique();
    auto* object = static_cast<objects::MapObject*>(p_);
    object->memo.valid = false;
    return object->value;
}

// Only arrays, maps and function pointers carry a memo; any other type yields null, which
// remember_size would dereference.
inline SizeMemo* Value::size_memo() const {
    switch (type_) {
    case Type::Array: return &static_cast<objects::ArrayObject*>(p_)->memo;
    case Type::Map: return &static_cast<objects::MapObject*>(p_)->memo;
    case Type::FnPtr: return &static_cast<objects::FnPtrObject*>(p_)->memo;
    default: return nullptr;
    }
}

}  // namespace rhai
