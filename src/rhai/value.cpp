/*
 * Builds heap-backed values, clones shared objects on write, manages the shared store behind
 * curried arguments, and frees values without recursion. The factories wrap a payload in a heap
 * object whose count starts at 1. Writers call make_unique, which clones through clone_shared when
 * the count is not 1. push_element and push_curried keep a container's size memo up to date
 * through count_in, while fn_ptr_mut marks it invalid. release hands an object whose count hits
 * zero to destroy, which uses an explicit work list.
 */
#include "rhai/value.hpp"

#include <cassert>
#include <utility>

#include "rhai/small_stack.hpp"
#include "rhai/value_ops.hpp"

namespace rhai {
namespace {

using namespace objects;

template <typename Object, typename Payload>
Object* make_object(Payload&& payload) {
    // Built with its contents in place: no empty contents made first.
    if constexpr (requires { Object::memo; }) {
        // Objects that carry a size memo start with an invalid one, since nothing has measured
        // them yet.
        return new Object{{}, std::forward<Payload>(payload), SizeMemo{}};
    } else {
        return new Object{{}, std::forward<Payload>(payload)};
    }
}

template <typename Object>
Object* clone_object(const HeapObject* original) {
    const auto* from = static_cast<const Object*>(original);
    Object* copy = make_object<Object>(from->value);
    // The copy holds the same contents, so a memo that was valid stays valid for it.
    if constexpr (requires { copy->memo; }) copy->memo = from->memo;
    return copy;
}

}  // namespace

Value Value::heap(Type type, HeapObject* object) {
    Value v(type);
    v.p_ = object;
    return v;
}

Value Value::string(std::string s) { return heap(Type::String, new StringObject{{}, std::move(s)}); }
// The text goes straight into the object: a short one is not copied twice.
Value Value::string(std::string_view s) { return heap(Type::String, new StringObject{{}, std::string(s)}); }
Value Value::array(Array a) { return heap(Type::Array, make_object<ArrayObject>(std::move(a))); }
Value Value::map(Map m) { return heap(Type::Map, make_object<MapObject>(std::move(m))); }
Value Value::empty_map(std::size_t room) {
    auto* object = new MapObject();
    object->value.reserve(room);
    return heap(Type::Map, object);
}
Value Value::blob(Blob b) { return heap(Type::Blob, make_object<BlobObject>(std::move(b))); }
Value Value::range(Int start, Int end, bool inclusive) {
    return heap(inclusive ? Type::RangeInclusive : Type::Range, make_object<RangeObject>(RangeValue{start, end}));
}
Value Value::fn_ptr(FnPtr f) { return heap(Type::FnPtr, make_object<FnPtrObject>(std::move(f))); }
Value Value::iterator(std::unique_ptr<const IterSource> source) {
    return heap(Type::Iterator, make_object<IteratorObject>(std::move(source)));
}
Value Value::shared(Value inner) { return heap(Type::Shared, make_object<SharedObject>(std::move(inner))); }

void Value::clone_shared() {
    HeapObject* copy = nullptr;
    switch (type_) {
    case Type::String: copy = clone_object<StringObject>(p_); break;
    case Type::Array: copy = clone_object<ArrayObject>(p_); break;
    case Type::Map: copy = clone_object<MapObject>(p_); break;
    case Type::Blob: copy = clone_object<BlobObject>(p_); break;
    case Type::FnPtr: copy = clone_object<FnPtrObject>(p_); break;
    default: assert(false); return;
    }
    // make_unique only calls this when the count is not 1, so for a live value it is at least 2
    // and this decrement cannot free the original.
    --p_->refs;
    p_ = copy;
}

namespace {

// Counts one more element into a remembered aggregate size.
void count_in(SizeMemo& memo, const Value& item) {
    // An invalid memo stays invalid; it is recomputed elsewhere rather than patched.
    if (!memo.valid) return;
    const DataSize added = data_size(item);
    // The array total gains one for the element itself plus whatever data_size reports for the
    // element's own contents.
    memo.array += 1 + added.array;
    memo.map += added.map;
    memo.string += added.string;
}

}  // namespace

void Value::push_element(Value item) {
    // Done first so that the memo updated belongs to this value's private object. A clone's memo
    // was copied from the original, so it is still accurate.
    make_unique();
    auto* object = static_cast<ArrayObject*>(p_);
    count_in(object->memo, item);
    object->value.push_back(std::move(item));
}
void Value::push_curried(Value item) {
    make_unique();
    auto* object = static_cast<FnPtrObject*>(p_);
    count_in(object->memo, item);
    object->value.curry.push_back(std::move(item));
}

void CurryList::release(Store* store) noexcept {
    if (--store->refs == 0) delete store;
}

void CurryList::own() {
    // A list with no store has size 0, so a fresh empty store is exactly its size.
    if (store_ == nullptr) {
        store_ = new Store();
        return;
    }
    // Others see at most a leading part of the store: appending after it
    // changes nothing they see.
    if (store_->items.size() == size_) return;
    if (store_->refs == 1) {
        // Arguments appended by holders that are gone.
        store_->items.erase(store_->items.begin() + static_cast<std::ptrdiff_t>(size_), store_->items.end());
        return;
    }
    // Room for one more, since the caller is about to append.
    auto* copy = new Store();
    copy->items.reserve(size_ + 1);
    copy->items.assign(store_->items.begin(), store_->items.begin() + static_cast<std::ptrdiff_t>(size_));
    release(std::exchange(store_, copy));
}

void CurryList::reserve(std::size_t n) {
    own();
    store_->items.reserve(n);
}

void CurryList::push_back(Value item) {
    own();
    store_->items.push_back(std::move(item));
    ++size_;
}

Blob& Value::blob_mut() {
    make_unique();
    return static_cast<BlobObject*>(p_)->value;
}
FnPtr& Value::fn_ptr_mut() {
    make_unique();
    auto* object = static_cast<FnPtrObject*>(p_);
    // The caller may change the curried arguments, so the remembered size can no longer be
    // trusted.
    object->memo.valid = false;
    return object->value;
}

// Values can nest thousands deep (each level costs only one element of the
// size limits), so containers are torn down with an explicit work list rather
// than by recursive destructors.
void Value::destroy(Type type, HeapObject* object) noexcept {
    if (type == Type::String) {
        // The common case: nothing nested.
        delete static_cast<StringObject*>(object);
        return;
    }
    struct Pending {
        Type type;
        HeapObject* object;
    };
    // Most values nest a level or two.
    SmallStack<Pending, 8> pending;
    // Drops one reference from a child. A container child whose count reaches zero is queued
    // rather than freed here, which keeps the stack depth flat.
    auto detach = [&pending](Value& child) {
        if (child.is_heap() && --child.p_->refs == 0) {
            if (child.type_ == Type::Array || child.type_ == Type::Map || child.type_ == Type::FnPtr ||
                child.type_ == Type::Shared) {
                pending.push_back({child.type_, child.p_});
            } else {
                destroy(child.type_, child.p_);  // leaves: no further nesting
            }
        }
        // Leaving the child unit makes the container's own destructor do nothing for it, so no
        // count is dropped twice and no recursive destroy starts.
        child.type_ = Type::Unit;
        child.i_ = 0;
    };
    Pending current{type, object};
    for (;;) {
        switch (current.type) {
        case Type::String: delete static_cast<StringObject*>(current.object); break;
        case Type::Blob: delete static_cast<BlobObject*>(current.object); break;
        case Type::Range:
        case Type::RangeInclusive: delete static_cast<RangeObject*>(current.object); break;
        case Type::Iterator: delete static_cast<IteratorObject*>(current.object); break;
        case Type::Array: {
            auto* a = static_cast<ArrayObject*>(current.object);
            for (Value& child : a->value) detach(child);
            delete a;
            break;
        }
        case Type::Map: {
            auto* m = static_cast<MapObject*>(current.object);
            for (MapEntry& entry : m->value.entries()) detach(entry.second);
            delete m;
            break;
        }
        case Type::FnPtr: {
            auto* f = static_cast<FnPtrObject*>(current.object);
            // Hands each argument to detach only when this was the store's last holder. Otherwise
            // the store merely loses one reference.
            f->value.curry.dispose(detach);
            delete f;
            break;
        }
        case Type::Shared: {
            auto* s = static_cast<SharedObject*>(current.object);
            detach(s->value);
            delete s;
            break;
        }
        default: break;
        }
        // Objects are freed depth first from the work list until it is empty.
        if (pending.empty()) return;
        current = pending.back();
        pending.pop_back();
    }
}

std::string_view type_name(Type type) {
    switch (type) {
    case Type::Unit: return "()";
    case Type::Bool: return "bool";
    case Type::Int: return "i64";
    case Type::Float: return "f64";
    case Type::Char: return "char";
    case Type::String: return "string";
    case Type::Array: return "array";
    case Type::Map: return "map";
    case Type::Range: return "range";
    case Type::RangeInclusive: return "range=";
    case Type::FnPtr: return "Fn";
    case Type::Blob: return "blob";
    case Type::Iterator: return "iterator";
    case Type::Shared: return "shared";
    }
    // Reached only for a tag value outside the listed kinds.
    return "?";
}

std::string_view type_name(const Value& value) {
    // A shared cell reports its value's kind, and an iterator reports the name its source gives.
    if (value.is_shared()) return type_name(value.shared_inner());
    if (value.type() == Type::Iterator) return value.as_iterator().type_name();
    return type_name(value.type());
}

}  // namespace rhai
