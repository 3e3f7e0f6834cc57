#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Script values. A Value is 16 bytes: a kind tag and either an inline scalar
// or a pointer to a reference-counted heap object. Heap objects are shared
// between copies and cloned on the first write (copy-on-write), so copying a
// Value never copies an array, map or string; the observable behaviour is
// plain value semantics. Reference counts are not atomic: a Value, and every
// value reachable from it, belongs to one thread at a time.
namespace rhai {

using Int = std::int64_t;
using Float = double;

enum class Type : std::uint8_t {
    Unit,
    Bool,
    Int,
    Float,
    Char,
    String,
    Array,
    Map,
    Range,           // a..b
    RangeInclusive,  // a..=b
    FnPtr,
    Blob,
    Iterator,  // iterable-only values made by packages (stepped ranges, chars(), bits())
    Shared,    // a variable captured by a closure; never seen inside other values
};

class Value;

// The byte order of map keys, as std::less on strings, with short keys
// compared in line: scripts look up short property names all the time.
struct KeyLess {
    using is_transparent = void;
    static bool less(std::string_view a, std::string_view b) noexcept {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        if (n <= 16) {
            for (std::size_t i = 0; i < n; ++i) {
                if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
            }
            return a.size() < b.size();
        }
        return a < b;
    }
    bool operator()(std::string_view a, std::string_view b) const noexcept { return less(a, b); }
};

using Array = std::vector<Value>;
class Map;
class MapKey;
using Blob = std::vector<std::uint8_t>;

struct HeapObject {
    std::uint32_t refs = 1;
};

// The aggregate size of a container (see data_size), remembered until the
// container is next accessed for writing.
struct SizeMemo {
    std::uint64_t array = 0;
    std::uint64_t map = 0;
    std::uint64_t string = 0;
    bool valid = false;
};

struct FnPtr;
struct RangeValue {
    Int start = 0;
    Int end = 0;
};

// An iterable-only value. `begin` gives the cursor's first state; `next`
// advances it and yields the next element into `out`, false at the end,
// leaving `out` as it was. `out` may hold the element before (a loop writes
// its variable in place). Implementations must be immutable after
// construction.
class IterSource {
public:
    virtual ~IterSource() = default;
    virtual std::string_view type_name() const = 0;
    virtual std::string to_string() const = 0;
    virtual std::uint64_t begin() const = 0;
    virtual bool next(std::uint64_t& state, Value& out) const = 0;

    // Integers from `from` by `step` (never 0) while short of `to`, or up to
    // it when inclusive; none once the next would overflow. Sources of this
    // form say so, and for loops count them in line.
    struct Stepping {
        Int from = 0;
        Int to = 0;
        Int step = 1;
        bool inclusive = false;
    };
    virtual std::optional<Stepping> stepping() const { return std::nullopt; }
};

class Value {
public:
    Value() noexcept : type_(Type::Unit), i_(0) {}
    Value(const Value& other) noexcept : type_(other.type_), i_(other.i_) {
        if (is_heap()) ++p_->refs;
    }
    Value(Value&& other) noexcept : type_(other.type_), i_(other.i_) {
        other.type_ = Type::Unit;
        other.i_ = 0;
    }
    Value& operator=(const Value& other) noexcept {
        if (other.is_heap()) ++other.p_->refs;
        release();
        type_ = other.type_;
        i_ = other.i_;
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            release();
            type_ = other.type_;
            i_ = other.i_;
            other.type_ = Type::Unit;
            other.i_ = 0;
        }
        return *this;
    }
    ~Value() { release(); }

    static Value unit() { return Value(); }
    // Takes `other`'s value, leaving it unit; this value must be unit (a
    // fresh frame slot), so there is nothing to let go of first.
    void take(Value& other) noexcept {
        type_ = other.type_;
        i_ = other.i_;
        other.type_ = Type::Unit;
        other.i_ = 0;
    }
    // Lets go of the value, leaving unit.
    void clear() noexcept {
        release();
        type_ = Type::Unit;
        i_ = 0;
    }
    // Overwrites the value with a scalar in place.
    void set_int(Int i) noexcept {
        release();
        type_ = Type::Int;
        i_ = i;
    }
    void set_bool(bool b) noexcept {
        release();
        type_ = Type::Bool;
        i_ = 0;
        b_ = b;
    }
    static Value boolean(bool b) {
        Value v(Type::Bool);
        v.b_ = b;
        return v;
    }
    static Value integer(Int i) {
        Value v(Type::Int);
        v.i_ = i;
        return v;
    }
    static Value floating(Float f) {
        Value v(Type::Float);
        v.f_ = f;
        return v;
    }
    static Value character(char32_t c) {
        Value v(Type::Char);
        v.c_ = c;
        return v;
    }
    static Value string(std::string s);
    static Value string(std::string_view s);
    static Value string(const char* s) { return string(std::string_view(s)); }
    static Value array(Array a);
    static Value map(Map m);
    // An empty map with room for `room` entries.
    static Value empty_map(std::size_t room);
    static Value blob(Blob b);
    static Value range(Int start, Int end, bool inclusive);
    static Value fn_ptr(FnPtr f);
    static Value iterator(std::unique_ptr<const IterSource> source);
    // A new shared cell holding `inner` (closure captures).
    static Value shared(Value inner);

    Type type() const { return type_; }
    bool is_unit() const { return type_ == Type::Unit; }
    bool is_bool() const { return type_ == Type::Bool; }
    bool is_int() const { return type_ == Type::Int; }
    bool is_float() const { return type_ == Type::Float; }
    bool is_char() const { return type_ == Type::Char; }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_map() const { return type_ == Type::Map; }
    bool is_blob() const { return type_ == Type::Blob; }
    bool is_fn_ptr() const { return type_ == Type::FnPtr; }
    bool is_range() const { return type_ == Type::Range || type_ == Type::RangeInclusive; }
    bool is_shared() const { return type_ == Type::Shared; }
    bool is_heap() const { return type_ >= Type::String; }

    // Unchecked accessors: the kind must match.
    bool as_bool() const { return b_; }
    Int as_int() const { return i_; }
    Float as_float() const { return f_; }
    char32_t as_char() const { return c_; }
    const std::string& as_string() const;
    const Array& as_array() const;
    const Map& as_map() const;
    const Blob& as_blob() const;
    const FnPtr& as_fn_ptr() const;
    RangeValue as_range() const;
    const IterSource& as_iterator() const;

    // Mutable access; clones the heap object first when it is shared.
    std::string& string_mut();
    Array& array_mut();
    Map& map_mut();
    Blob& blob_mut();
    FnPtr& fn_ptr_mut();

    // Appends to an array (copy-on-write as `array_mut`). Unlike other
    // writes it keeps the array's remembered aggregate size, so growing an
    // array one element at a time and checking it each time stays linear.
    void push_element(Value item);
    // Curries one more argument onto a function pointer, in the same way.
    void push_curried(Value item);

    // Arrays, maps and function pointers; null for other kinds.
    SizeMemo* size_memo() const;

    // Shared cells. `shared_inner` is the cell's value, written in place.
    Value& shared_inner() const;
    // The cell's borrow count: while a reference into the cell is lent out,
    // other access is a data race.
    std::uint32_t& shared_borrows() const;
    // A copy with any shared cell at the top resolved to its value.
    Value flatten() const { return type_ == Type::Shared ? shared_inner() : *this; }
    // Identity of the heap object, for sharing tests.
    const void* heap_identity() const { return is_heap() ? p_ : nullptr; }

private:
    friend class MapKey;  // shares string objects as keys
    explicit Value(Type type) noexcept : type_(type), i_(0) {}
    static Value heap(Type type, HeapObject* object);
    void release() noexcept {
        if (is_heap() && --p_->refs == 0) destroy(type_, p_);
    }
    static void destroy(Type type, HeapObject* object) noexcept;
    // Clones a shared heap object, so that this value holds its own.
    void make_unique() {
        if (p_->refs != 1) clone_shared();
    }
    void clone_shared();

    Type type_;
    union {
        bool b_;
        Int i_;
        Float f_;
        char32_t c_;
        HeapObject* p_;
    };
};

// The arguments curried onto a function pointer. Pointers curried from one
// another share one store of arguments and each sees its own leading part of
// it, so currying appends in place (without copying the arguments before)
// whenever the pointer sees the whole store, and chains of curries stay
// linear. Nothing in the store is ever changed, only appended.
class CurryList {
public:
    CurryList() noexcept = default;
    CurryList(const CurryList& other) noexcept;
    CurryList(CurryList&& other) noexcept : store_(other.store_), size_(other.size_) {
        other.store_ = nullptr;
        other.size_ = 0;
    }
    CurryList& operator=(CurryList other) noexcept {
        std::swap(store_, other.store_);
        std::swap(size_, other.size_);
        return *this;
    }
    ~CurryList();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Value& operator[](std::size_t i) const;
    const Value* begin() const;
    const Value* end() const { return begin() + size_; }

    void reserve(std::size_t n);
    void push_back(Value item);

    // Lets go of the store; when this was its last holder, hands every value
    // in it to `take` (which leaves them unit) before freeing it. For tearing
    // down deep nests of values without recursion.
    template <typename Take>
    void dispose(Take&& take);

private:
    struct Store;
    // Makes the store this list's own alone and exactly its size (copying
    // the list's part when others share it), ready to append.
    void own();
    static void release(Store* store) noexcept;

    Store* store_ = nullptr;
    std::size_t size_ = 0;
};

// A function pointer: a function name with arguments curried in front. A
// closure is a pointer to its generated function with the captured shared
// cells curried first.
struct FnPtr {
    std::string name;
    CurryList curry;
    // The evaluator's memo of the script functions of this name, valid for
    // the compiled script `resolved_in`.
    mutable const void* resolved_in = nullptr;
    mutable const void* resolved = nullptr;
};

struct CurryList::Store {
    std::uint32_t refs = 1;
    std::vector<Value> items;
};

inline CurryList::CurryList(const CurryList& other) noexcept : store_(other.store_), size_(other.size_) {
    if (store_ != nullptr) ++store_->refs;
}
inline CurryList::~CurryList() {
    if (store_ != nullptr) release(store_);
}
inline const Value& CurryList::operator[](std::size_t i) const { return store_->items[i]; }
inline const Value* CurryList::begin() const { return store_ == nullptr ? nullptr : store_->items.data(); }

template <typename Take>
void CurryList::dispose(Take&& take) {
    Store* store = std::exchange(store_, nullptr);
    size_ = 0;
    if (store == nullptr || --store->refs != 0) return;
    for (Value& item : store->items) take(item);
    delete store;
}

// The kind name that `type_of` reports.
std::string_view type_name(const Value& value);
std::string_view type_name(Type type);

}  // namespace rhai

// The map's definition needs a complete Value.
#include "rhai/map.hpp"  // IWYU pragma: export
