#pragma once

// Lenient JSON records.
//
// A record is a plain struct whose members are named by their JSON keys. One macro, placed as the
// last line inside the struct, generates its reading and writing:
//
//     struct APIDef {
//         struct CountriesData;
//         struct UserInfo {
//             std::string short_name;
//             int activities = 0;
//             std::shared_ptr<CountriesData> country;  // declared later: fine
//             NOLVI_RECORD(UserInfo, short_name, activities, country);
//         };
//         struct CountriesData {
//             int id = 0;
//             std::string code1;
//             NOLVI_RECORD(CountriesData, id, code1);
//         };
//     };
//
//     auto user = nolvi::ReadRecord<std::shared_ptr<APIDef::UserInfo>>(data);
//
// The macro defines hidden friend templates, so it works the same for nested structs and class
// templates, and the functions are found only by argument-dependent lookup (hundreds of records do
// not swell the overload sets of every JSON call). Their bodies are instantiated only where a
// record is read or written: including many records costs little, and a record may refer to one
// declared after it. The JSON key is the member's name; nlohmann's own `j.get<T>()` and
// `Json j = record;` work too (with `nolvi::Json` only).
//
// Reading never throws. It is lenient in a few ways only, and a value that does not fit in any
// other way fails the whole read (TryParseRecord returns false; a reply that does not fit goes
// to the caller's error path):
// - a missing or null key keeps the member as it is; unknown keys are ignored;
// - in a record declared with NOLVI_RECORD_LENIENT (see RecordDecl.h), a plain member that is
//   not listed there and does not fit keeps its value, with one warning naming its path;
// - a member of a type that says so (kNolviAbsentWhenMisfit, as a date-time does), held as an
//   optional, reads as absent when its value does not fit, with one warning naming its path;
// - text members take JSON numbers as decimal text (5 -> "5", 2.5 -> "2.5", shortest form);
// - numeric members take decimal text ("12", " 2.5 ", "1e3"); a whole-number member takes
//   integral values only (2.0 fits, 2.9 does not); a value out of the member's range (1e300 for
//   a float, 1e10 for an int) or not finite does not fit;
// - bool members take true/false and the numbers 0 and 1; no texts;
// - enumerations travel as their integer values and need a fixed underlying type, so that any
//   value read is a valid one (`enum class StatusType : int` or `enum StatusType : int`);
// - lists, text maps, optionals and shared records read element by element; null elements are
//   left out (a list never holds a null record), every other element must fit;
// - a `nolvi::Json` member takes any value as it came.
// Failing reads name the member's path and the JSON kind, never the value (it may be secret).
// Writing puts every member under its key in declaration order (hence ordered_json), a null
// pointer or empty optional as null.
//
// Other value types (a date-time, say) join by defining, as hidden friends or in their own
// namespace: `bool NolviReadJson(const nolvi::Json&, T&)` (false: does not fit) and
// `void NolviWriteJson(nolvi::Json&, const T&)`.
//
// Callers log and drop what TryParseRecord refuses; only the members read leniently above are
// logged here.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/RecordDecl.h"

namespace nolvi {

namespace record_detail {

// Deeper input is refused before parsing: copying or dumping a JSON value recurses per level.
inline constexpr int kMaxDepth = 256;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class T, class C, class A>
struct IsTextMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
inline constexpr bool kUnsupported = false;

// Ordinary lookup stops here; the hooks themselves are found by argument-dependent lookup.
void NolviReadJson() = delete;
void NolviWriteJson() = delete;

// Why a read failed: the member's path, gathered while the read unwinds, and what was wrong. It
// names JSON kinds and never quotes a value: a reply may carry secrets.
class Misfit {
public:
    void Set(std::string what) {
        what_ = std::move(what);
        path_.clear();
    }
    void Key(std::string_view key) { path_.push_back(std::string(".").append(key)); }
    void Index(std::size_t i) { path_.push_back("[" + std::to_string(i) + "]"); }
    std::string Text() const {
        std::string out;
        for (auto it = path_.rbegin(); it != path_.rend(); ++it) out += *it;
        if (!out.empty() && out.front() == '.') out.erase(0, 1);
        return out.empty() ? what_ : out + ": " + what_;
    }

private:
    std::vector<std::string> path_;  // innermost first
    std::string what_;
};

// The keys and list places of the read under way, outermost first, so that a member read
// leniently can be named by its whole path.
class ReadPath {
public:
    explicit ReadPath(const char* key) { Parts().push_back({key, 0}); }
    explicit ReadPath(std::size_t index) { Parts().push_back({nullptr, index}); }
    ~ReadPath() { Parts().pop_back(); }
    ReadPath(const ReadPath&) = delete;
    ReadPath& operator=(const ReadPath&) = delete;
    static std::string Text() {
        std::string out;
        for (const auto& [key, index] : Parts()) {
            if (key)
                out.append(out.empty() ? "" : ".").append(key);
            else
                out += "[" + std::to_string(index) + "]";
        }
        return out;
    }

private:
    struct Part {
        const char* key;
        std::size_t index;
    };
    static std::vector<Part>& Parts() {
        thread_local std::vector<Part> parts;
        return parts;
    }
};

// A record's own reader, made by NOLVI_RECORD, that says where it failed.
template <class T>
concept HasRecordHook = requires(const Json& j, T& v, Misfit* why) {
    { NolviReadJson(j, v, why) } -> std::same_as<bool>;
};
template <class T>
concept HasReadHook = requires(const Json& j, T& v) {
    { NolviReadJson(j, v) } -> std::same_as<bool>;
};
template <class T>
concept HasWriteHook = requires(Json& j, const T& v) {
    NolviWriteJson(j, v);
};

inline const char* KindOf(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "true or false";
        case Json::value_t::string:
            return "text";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::binary:
            return "binary data";
        case Json::value_t::discarded:
            return "nothing";
        default:
            return "a number";
    }
}

// Always false, so that a failing read can `return Refuse(...)`.
inline bool Refuse(Misfit* why, std::string_view what, const char* target) {
    if (why) why->Set(std::string(what) + " where " + target + " belongs");
    return false;
}
inline bool Mismatch(const Json& j, const char* target, Misfit* why) {
    return Refuse(why, KindOf(j), target);
}

template <class T>
const char* NumberTarget() {
    if constexpr (std::is_enum_v<T>) {
        return "an enumeration";
    } else if constexpr (std::is_integral_v<T>) {
        return "a whole number";
    } else {
        return "a number";
    }
}

inline std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Decimal text of a number member: surrounding blanks and one leading '+' are allowed.
inline std::string_view NumberText(std::string_view s) {
    s = Trim(s);
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    return s;
}

enum class NumberFit { Fits, NoNumber, Fraction, OutOfRange };

template <class T>
NumberFit ParseWhole(std::string_view s, T& out) {
    if (s.empty()) return NumberFit::NoNumber;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (end != s.data() + s.size()) return NumberFit::NoNumber;
    if (ec == std::errc::result_out_of_range) return NumberFit::OutOfRange;
    return ec == std::errc() ? NumberFit::Fits : NumberFit::NoNumber;
}

template <class T>
NumberFit IntegerFromDouble(double d, T& v) {
    if (!std::isfinite(d)) return NumberFit::OutOfRange;
    // A fraction in a whole-number member means the data is not what the record says.
    if (std::trunc(d) != d) return NumberFit::Fraction;
    // 2^digits is exact in a double.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    bool fits = std::is_signed_v<T> ? (d >= -kLimit && d < kLimit) : (d > -1.0 && d < kLimit);
    if (!fits) return NumberFit::OutOfRange;
    v = static_cast<T>(d);
    return NumberFit::Fits;
}

template <class T>
NumberFit FloatFromDouble(double d, T& v) {
    if (!std::isfinite(d)) return NumberFit::OutOfRange;
    if constexpr (sizeof(T) < sizeof(double)) {
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            return NumberFit::OutOfRange;
    }
    v = static_cast<T>(d);
    return NumberFit::Fits;
}

template <class T>
NumberFit NumberFromText(std::string_view text, T& v) {
    T parsed{};
    if constexpr (std::is_integral_v<T>) {
        NumberFit fit = ParseWhole(text, parsed);
        if (fit == NumberFit::Fits) {
            v = parsed;
            return fit;
        }
        // "1e3" and "2.0" are whole numbers too.
        double d = 0;
        if (ParseWhole(text, d) != NumberFit::Fits) return fit;
        return IntegerFromDouble(d, v);
    } else {
        // Parsed in the member's own type so "2.5" rounds once; "inf" and "nan" are no numbers.
        NumberFit fit = ParseWhole(text, parsed);
        if (fit == NumberFit::Fits) {
            if (!std::isfinite(parsed)) return NumberFit::NoNumber;
            v = parsed;
            return fit;
        }
        // Out of the float's range, or only too small for it (which reads as zero).
        double d = 0;
        if (fit != NumberFit::OutOfRange || ParseWhole(text, d) != NumberFit::Fits) return fit;
        return FloatFromDouble(d, v);
    }
}

template <class T>
bool ReadNumber(const Json& j, T& v, const char* target, Misfit* why) {
    NumberFit fit = NumberFit::NoNumber;
    // Unsigned first: nlohmann also hands out the signed view of an unsigned number.
    if (auto* u = j.get_ptr<const Json::number_unsigned_t*>()) {
        if constexpr (std::is_integral_v<T>) {
            if (!std::in_range<T>(*u)) return Refuse(why, "a number out of range", target);
        }
        v = static_cast<T>(*u);
        return true;
    } else if (auto* i = j.get_ptr<const Json::number_integer_t*>()) {
        if constexpr (std::is_integral_v<T>) {
            if (!std::in_range<T>(*i)) return Refuse(why, "a number out of range", target);
        }
        v = static_cast<T>(*i);
        return true;
    } else if (auto* d = j.get_ptr<const Json::number_float_t*>()) {
        if constexpr (std::is_integral_v<T>) {
            fit = IntegerFromDouble(*d, v);
        } else {
            fit = FloatFromDouble(*d, v);
        }
    } else if (auto* s = j.get_ptr<const Json::string_t*>()) {
        fit = NumberFromText(NumberText(*s), v);
        if (fit == NumberFit::NoNumber) return Refuse(why, "text that is no number", target);
    } else {
        return Mismatch(j, target, why);
    }
    switch (fit) {
        case NumberFit::Fits:
            return true;
        case NumberFit::Fraction:
            return Refuse(why, "a fraction", target);
        case NumberFit::OutOfRange:
            return Refuse(why, "a number out of range", target);
        default:
            return Mismatch(j, target, why);
    }
}

// true/false, and the numbers 0 and 1 that servers also send for flags; no texts.
inline bool ReadBool(const Json& j, bool& v, Misfit* why) {
    constexpr const char* kTarget = "true or false";
    if (auto* b = j.get_ptr<const Json::boolean_t*>()) {
        v = *b;
        return true;
    }
    if (!j.is_number()) return Mismatch(j, kTarget, why);
    double d = 0;
    if (!ReadNumber(j, d, kTarget, nullptr) || (d != 0.0 && d != 1.0))
        return Refuse(why, "a number other than 0 or 1", kTarget);
    v = d == 1.0;
    return true;
}

inline bool ReadText(const Json& j, std::string& v, Misfit* why) {
    if (auto* s = j.get_ptr<const Json::string_t*>()) {
        v = *s;
        return true;
    }
    if (auto* u = j.get_ptr<const Json::number_unsigned_t*>()) {
        v = std::to_string(*u);
        return true;
    }
    if (auto* i = j.get_ptr<const Json::number_integer_t*>()) {
        v = std::to_string(*i);
        return true;
    }
    if (auto* d = j.get_ptr<const Json::number_float_t*>()) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, *d);  // shortest text that reads back
        if (r.ec != std::errc()) return Refuse(why, "a number", "text");
        v.assign(buf, r.ptr);
        return true;
    }
    return Mismatch(j, "text", why);
}

// Reads j into v; false when j does not fit v (v may then be half read: callers read into a
// copy). `why`, when given, learns the reason.
template <class T>
bool ReadValue(const Json& j, T& v, Misfit* why) {
    if constexpr (std::is_same_v<T, Json>) {
        v = j;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        return ReadBool(j, v, why);
    } else if constexpr (std::is_enum_v<T>) {
        using U = std::underlying_type_t<T>;
        static_assert(
            requires { T{U{}}; },
            "a record enumeration needs a fixed underlying type (enum class E : int)");
        U u{};
        if (!ReadNumber(j, u, NumberTarget<T>(), why)) return false;
        v = static_cast<T>(u);
        return true;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return ReadNumber(j, v, NumberTarget<T>(), why);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return ReadText(j, v, why);
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        typename T::value_type e{};
        if (!ReadValue(j, e, why)) return false;
        v = std::move(e);
        return true;
    } else if constexpr (IsShared<T>::value) {
        // A new object: the old one may be shared with other holders.
        auto p = std::make_shared<typename T::element_type>();
        if (!ReadValue(j, *p, why)) return false;
        v = std::move(p);
        return true;
    } else if constexpr (IsVector<T>::value) {
        auto* arr = j.get_ptr<const Json::array_t*>();
        if (!arr) return Mismatch(j, "a list", why);
        using E = typename T::value_type;
        T out;
        out.reserve(arr->size());
        for (std::size_t i = 0; i < arr->size(); ++i) {
            const Json& item = (*arr)[i];
            // Null stands for nothing, as for a key; a list thus never holds a null record.
            if (item.is_null() && !IsOptional<E>::value) continue;
            E e{};
            const ReadPath here(i);
            if (!ReadValue(item, e, why)) {
                if (why) why->Index(i);
                return false;
            }
            out.push_back(std::move(e));
        }
        v = std::move(out);
        return true;
    } else if constexpr (IsTextMap<T>::value) {
        auto* obj = j.get_ptr<const Json::object_t*>();
        if (!obj) return Mismatch(j, "a map", why);
        using E = typename T::mapped_type;
        T out;
        for (const auto& [key, item] : *obj) {
            if (item.is_null() && !IsOptional<E>::value) continue;
            E e{};
            if (!ReadValue(item, e, why)) {
                if (why) why->Key(key);
                return false;
            }
            out.insert_or_assign(key, std::move(e));
        }
        v = std::move(out);
        return true;
    } else if constexpr (HasRecordHook<T>) {
        return NolviReadJson(j, v, why);
    } else if constexpr (HasReadHook<T>) {
        if (NolviReadJson(j, v)) return true;
        return Refuse(why, KindOf(j), "this member's type");
    } else {
        static_assert(kUnsupported<T>, "not a record member type; see Record.h");
        return false;
    }
}

template <class T>
inline constexpr bool kPlain =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;
template <class T>
concept AbsentWhenMisfit = IsOptional<T>::value && requires {
    T::value_type::kNolviAbsentWhenMisfit;
};

// A missing or null key keeps the member as it is; any other value must fit, except for the
// members read leniently (see the top of this file).
template <class T>
bool ReadKey(const Json& obj, const char* key, T& v, Misfit* why, bool carried) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    const ReadPath here(key);
    if constexpr (kPlain<T> || AbsentWhenMisfit<T>) {
        if (carried || AbsentWhenMisfit<T>) {
            T before = v;
            Misfit misfit;
            if (ReadValue(*it, v, &misfit)) return true;
            if constexpr (AbsentWhenMisfit<T>) {
                v.reset();
                Log::Warning("Record: " + ReadPath::Text() + ": " + misfit.Text() +
                             "; read as absent");
            } else {
                v = std::move(before);
                Log::Warning("Record: " + ReadPath::Text() + ": " + misfit.Text() +
                             "; kept its default");
            }
            return true;
        }
    }
    if (ReadValue(*it, v, why)) return true;
    if (why) why->Key(key);
    return false;
}

inline bool ReadObject(const Json& j, Misfit* why) {
    return j.is_object() || Mismatch(j, "a record", why);
}

inline double FloatForJson(float f) {
    // Through the float's shortest text, so 0.1f is written as 0.1 and not 0.10000000149011612.
    if (!std::isfinite(f)) return f;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    std::from_chars(buf, r.ptr, d);
    return d;
}

template <class T>
void WriteValue(Json& j, const T& v) {
    if constexpr (std::is_same_v<T, Json> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::string> || std::is_same_v<T, double>) {
        j = v;
    } else if constexpr (std::is_enum_v<T>) {
        WriteValue(j, static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            j = static_cast<std::int64_t>(v);
        } else {
            j = static_cast<std::uint64_t>(v);
        }
    } else if constexpr (std::is_same_v<T, float>) {
        j = FloatForJson(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        j = static_cast<double>(v);
    } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
        if (v) {
            WriteValue(j, *v);
        } else {
            j = nullptr;
        }
    } else if constexpr (IsVector<T>::value) {
        j = Json::array();
        auto& arr = *j.get_ptr<Json::array_t*>();
        arr.reserve(v.size());
        for (const auto& e : v)
            WriteValue(arr.emplace_back(), static_cast<const typename T::value_type&>(e));
    } else if constexpr (IsTextMap<T>::value) {
        j = Json::object();
        for (const auto& [key, e] : v) WriteValue(j[key], e);
    } else if constexpr (HasWriteHook<T>) {
        NolviWriteJson(j, v);
    } else {
        static_assert(kUnsupported<T>, "not a record member type; see Record.h");
    }
}

inline void BeginObject(Json& j, std::size_t members) {
    j = Json::object();
    j.get_ptr<Json::object_t*>()->reserve(members);
}

// Appends a key without the ordered map's search: member names are unique already.
inline Json& AppendKey(Json& obj, const char* key) {
    return obj.get_ptr<Json::object_t*>()->emplace_back(key, nullptr).second;
}

inline bool NestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace record_detail

// Reads any record member type (a record, std::shared_ptr of one, a list of them ...) from j.
// False, with out untouched, when anything in j does not fit; `why` then tells what and where.
template <class T>
bool TryReadRecord(const Json& j, T& out, std::string* why = nullptr) {
    T v = out;
    record_detail::Misfit misfit;
    if (!record_detail::ReadValue(j, v, why ? &misfit : nullptr)) {
        if (why) *why = misfit.Text();
        return false;
    }
    out = std::move(v);
    return true;
}

// The value read from j, or T{} when anything in j does not fit.
template <class T>
T ReadRecord(const Json& j) {
    T v{};
    if (!record_detail::ReadValue(j, v, nullptr)) return T{};
    return v;
}

// Parses text and reads it into out. False, with out untouched, when the text is not JSON, nests
// deeper than 256 levels or anything in it does not fit T (see TryReadRecord).
template <class T>
bool TryParseRecord(std::string_view text, T& out, std::string* why) {
    if (!record_detail::NestingWithin(text, record_detail::kMaxDepth)) {
        if (why)
            *why = "nested deeper than " + std::to_string(record_detail::kMaxDepth) + " levels";
        return false;
    }
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        if (why) *why = "not JSON";
        return false;
    }
    return TryReadRecord(j, out, why);
}

namespace record_detail {

// nlohmann's j.get<T>() of a record: its type error when j does not fit, like its own types.
template <class T>
void FromJson(const Json& j, T& v) {
    std::string why;
    if (!TryReadRecord(j, v, &why))
        throw Json::type_error::create(302, "the value does not fit the record: " + why, nullptr);
}

}  // namespace record_detail

template <class T>
Json WriteRecord(const T& v) {
    Json j;
    record_detail::WriteValue(j, v);
    return j;
}

// The JSON parser's own message for text that is not JSON, or "" for text that is; nothing is
// built, so deep or huge input stays cheap.
inline std::string JsonSyntaxError(std::string_view text) {
    struct ErrorOnly : nlohmann::json_sax<Json> {
        std::string what;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&,
                         const nlohmann::detail::exception& e) override {
            what = e.what();
            return false;
        }
    };
    ErrorOnly sax;
    Json::sax_parse(text, &sax);
    return sax.what;
}

}  // namespace nolvi
