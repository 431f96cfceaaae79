#pragma once

// What a record's declaration needs: the NOLVI_RECORD macro and the JSON type declared, not
// defined. Headers that only declare records (and the web API client's) include this, so files
// that merely use them do not parse the JSON library; reading or writing a record needs
// platform/Record.h, which says what the macro generates.

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace nolvi {

// The one JSON type of records: insertion-ordered so that written records keep member order.
using Json = nlohmann::ordered_json;

namespace record_detail {

class Misfit;
inline bool ReadObject(const Json& j, Misfit* why);
template <class T>
bool ReadKey(const Json& obj, const char* key, T& v, Misfit* why, bool carried = false);
// Whether the member named key of record R is only carried (see NOLVI_RECORD_LENIENT).
template <class R>
constexpr bool Carried(std::string_view key) {
    if constexpr (requires { R::kNolviStrictMembers; }) {
        for (const char* strict : R::kNolviStrictMembers)
            if (strict && key == strict) return false;
        return true;
    } else {
        return false;
    }
}
inline void BeginObject(Json& j, std::size_t members);
inline Json& AppendKey(Json& obj, const char* key);
template <class T>
void WriteValue(Json& j, const T& v);
template <class T>
void FromJson(const Json& j, T& v);

// Counting an aggregate's members: the most initializers `T{...}` takes. A member left out of
// NOLVI_RECORD would silently never travel, so the macro's list is checked against this count.
struct AnyMember {
    template <class U>
    operator U() const;  // only named in unevaluated braces
};
template <class T, std::size_t... I>
constexpr bool InitializesWith(std::index_sequence<I...>) {
    return requires {
        T{((void)I, AnyMember{})...};
    };
}
inline constexpr std::size_t kMaxMembers = 64;
template <class T, std::size_t N = 0>
constexpr std::size_t MemberCount() {
    if constexpr (N > kMaxMembers || !InitializesWith<T>(std::make_index_sequence<N + 1>{}))
        return N;
    else
        return MemberCount<T, N + 1>();
}
// Records are plain aggregates without base classes (a base would count as one member); a type
// with constructors of its own is not counted.
template <class T, std::size_t Listed>
constexpr bool ListsEveryMember() {
    if constexpr (std::is_aggregate_v<T>)
        return MemberCount<T>() == Listed;
    else
        return true;
}

}  // namespace record_detail

// Parses text and reads it into out (see platform/Record.h).
template <class T>
bool TryParseRecord(std::string_view text, T& out, std::string* why = nullptr);

}  // namespace nolvi

#define NOLVI_RECORD_CAT_(a, b) a##b
#define NOLVI_RECORD_CAT(a, b) NOLVI_RECORD_CAT_(a, b)

// clang-format off
#define NOLVI_RECORD_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, N, ...) N
#define NOLVI_RECORD_COUNT(...) \
    NOLVI_RECORD_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define NOLVI_RECORD_FE_0(M)
#define NOLVI_RECORD_FE_1(M, a) M(a)
#define NOLVI_RECORD_FE_2(M, a, ...) M(a) NOLVI_RECORD_FE_1(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_3(M, a, ...) M(a) NOLVI_RECORD_FE_2(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_4(M, a, ...) M(a) NOLVI_RECORD_FE_3(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_5(M, a, ...) M(a) NOLVI_RECORD_FE_4(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_6(M, a, ...) M(a) NOLVI_RECORD_FE_5(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_7(M, a, ...) M(a) NOLVI_RECORD_FE_6(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_8(M, a, ...) M(a) NOLVI_RECORD_FE_7(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_9(M, a, ...) M(a) NOLVI_RECORD_FE_8(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_10(M, a, ...) M(a) NOLVI_RECORD_FE_9(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_11(M, a, ...) M(a) NOLVI_RECORD_FE_10(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_12(M, a, ...) M(a) NOLVI_RECORD_FE_11(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_13(M, a, ...) M(a) NOLVI_RECORD_FE_12(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_14(M, a, ...) M(a) NOLVI_RECORD_FE_13(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_15(M, a, ...) M(a) NOLVI_RECORD_FE_14(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_16(M, a, ...) M(a) NOLVI_RECORD_FE_15(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_17(M, a, ...) M(a) NOLVI_RECORD_FE_16(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_18(M, a, ...) M(a) NOLVI_RECORD_FE_17(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_19(M, a, ...) M(a) NOLVI_RECORD_FE_18(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_20(M, a, ...) M(a) NOLVI_RECORD_FE_19(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_21(M, a, ...) M(a) NOLVI_RECORD_FE_20(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_22(M, a, ...) M(a) NOLVI_RECORD_FE_21(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_23(M, a, ...) M(a) NOLVI_RECORD_FE_22(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_24(M, a, ...) M(a) NOLVI_RECORD_FE_23(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_25(M, a, ...) M(a) NOLVI_RECORD_FE_24(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_26(M, a, ...) M(a) NOLVI_RECORD_FE_25(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_27(M, a, ...) M(a) NOLVI_RECORD_FE_26(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_28(M, a, ...) M(a) NOLVI_RECORD_FE_27(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_29(M, a, ...) M(a) NOLVI_RECORD_FE_28(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_30(M, a, ...) M(a) NOLVI_RECORD_FE_29(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_31(M, a, ...) M(a) NOLVI_RECORD_FE_30(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_32(M, a, ...) M(a) NOLVI_RECORD_FE_31(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_33(M, a, ...) M(a) NOLVI_RECORD_FE_32(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_34(M, a, ...) M(a) NOLVI_RECORD_FE_33(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_35(M, a, ...) M(a) NOLVI_RECORD_FE_34(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_36(M, a, ...) M(a) NOLVI_RECORD_FE_35(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_37(M, a, ...) M(a) NOLVI_RECORD_FE_36(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_38(M, a, ...) M(a) NOLVI_RECORD_FE_37(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_39(M, a, ...) M(a) NOLVI_RECORD_FE_38(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_40(M, a, ...) M(a) NOLVI_RECORD_FE_39(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_41(M, a, ...) M(a) NOLVI_RECORD_FE_40(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_42(M, a, ...) M(a) NOLVI_RECORD_FE_41(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_43(M, a, ...) M(a) NOLVI_RECORD_FE_42(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_44(M, a, ...) M(a) NOLVI_RECORD_FE_43(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_45(M, a, ...) M(a) NOLVI_RECORD_FE_44(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_46(M, a, ...) M(a) NOLVI_RECORD_FE_45(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_47(M, a, ...) M(a) NOLVI_RECORD_FE_46(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_48(M, a, ...) M(a) NOLVI_RECORD_FE_47(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_49(M, a, ...) M(a) NOLVI_RECORD_FE_48(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_50(M, a, ...) M(a) NOLVI_RECORD_FE_49(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_51(M, a, ...) M(a) NOLVI_RECORD_FE_50(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_52(M, a, ...) M(a) NOLVI_RECORD_FE_51(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_53(M, a, ...) M(a) NOLVI_RECORD_FE_52(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_54(M, a, ...) M(a) NOLVI_RECORD_FE_53(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_55(M, a, ...) M(a) NOLVI_RECORD_FE_54(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_56(M, a, ...) M(a) NOLVI_RECORD_FE_55(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_57(M, a, ...) M(a) NOLVI_RECORD_FE_56(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_58(M, a, ...) M(a) NOLVI_RECORD_FE_57(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_59(M, a, ...) M(a) NOLVI_RECORD_FE_58(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_60(M, a, ...) M(a) NOLVI_RECORD_FE_59(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_61(M, a, ...) M(a) NOLVI_RECORD_FE_60(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_62(M, a, ...) M(a) NOLVI_RECORD_FE_61(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_63(M, a, ...) M(a) NOLVI_RECORD_FE_62(M, __VA_ARGS__)
#define NOLVI_RECORD_FE_64(M, a, ...) M(a) NOLVI_RECORD_FE_63(M, __VA_ARGS__)
// clang-format on

#define NOLVI_RECORD_FOR_EACH(M, ...)                                   \
    NOLVI_RECORD_CAT(NOLVI_RECORD_FE_, NOLVI_RECORD_COUNT(__VA_ARGS__)) \
    (M __VA_OPT__(, ) __VA_ARGS__)

#define NOLVI_RECORD_READ_(m)                                                             \
    if (!::nolvi::record_detail::ReadKey(nolvi_j, #m, nolvi_v.m, nolvi_why,               \
                                         ::nolvi::record_detail::Carried<NolviSelf>(#m))) \
        return false;
#define NOLVI_RECORD_NAME_(m) #m,

// NOLVI_RECORD_LENIENT(member...): in a record whose plain members (numbers, texts, flags) the
// app mostly only carries, put before NOLVI_RECORD. A plain member whose value does not fit
// keeps its default, and one warning names its path, instead of failing the whole read; the
// members listed here (what the app acts on: ids, tokens, numbers it computes with) still fail
// it. Lists and records inside are read as strictly as anywhere.
#define NOLVI_RECORD_LENIENT(...)                          \
    static constexpr const char* kNolviStrictMembers[] = { \
        NOLVI_RECORD_FOR_EACH(NOLVI_RECORD_NAME_ __VA_OPT__(, ) __VA_ARGS__) nullptr}
#define NOLVI_RECORD_WRITE_(m) \
    ::nolvi::record_detail::WriteValue(::nolvi::record_detail::AppendKey(nolvi_j, #m), nolvi_v.m);

// NOLVI_RECORD(Type, member...): the last line inside the struct Type (its own, unqualified name),
// up to 64 members, every member of Type listed (a member left out fails to compile). Defines
// NolviReadJson/NolviWriteJson and nlohmann's from_json/to_json.
#define NOLVI_RECORD(Type, ...)                                                                \
    /* Compiled when the class is complete (a class template's when it is read or written). */ \
    static void NolviRecordCheck() {                                                           \
        static_assert(                                                                         \
            ::nolvi::record_detail::ListsEveryMember<Type, NOLVI_RECORD_COUNT(__VA_ARGS__)>(), \
            "NOLVI_RECORD(" #Type ", ...) must list every member of " #Type);                  \
    }                                                                                          \
    template <std::same_as<::nolvi::Json> NolviJ>                                              \
    friend bool NolviReadJson(const NolviJ& nolvi_j, [[maybe_unused]] Type& nolvi_v,           \
                              ::nolvi::record_detail::Misfit* nolvi_why) {                     \
        Type::NolviRecordCheck();                                                              \
        using NolviSelf [[maybe_unused]] = Type;                                               \
        if (!::nolvi::record_detail::ReadObject(nolvi_j, nolvi_why)) return false;             \
        NOLVI_RECORD_FOR_EACH(NOLVI_RECORD_READ_ __VA_OPT__(, ) __VA_ARGS__)                   \
        return true;                                                                           \
    }                                                                                          \
    template <std::same_as<::nolvi::Json> NolviJ>                                              \
    friend void NolviWriteJson(NolviJ& nolvi_j, [[maybe_unused]] const Type& nolvi_v) {        \
        Type::NolviRecordCheck();                                                              \
        ::nolvi::record_detail::BeginObject(nolvi_j, NOLVI_RECORD_COUNT(__VA_ARGS__));         \
        NOLVI_RECORD_FOR_EACH(NOLVI_RECORD_WRITE_ __VA_OPT__(, ) __VA_ARGS__)                  \
    }                                                                                          \
    template <std::same_as<::nolvi::Json> NolviJ>                                              \
    friend void from_json(const NolviJ& nolvi_j, Type& nolvi_v) {                              \
        ::nolvi::record_detail::FromJson(nolvi_j, nolvi_v);                                    \
    }                                                                                          \
    template <std::same_as<::nolvi::Json> NolviJ>                                              \
    friend void to_json(NolviJ& nolvi_j, const Type& nolvi_v) {                                \
        NolviWriteJson(nolvi_j, nolvi_v);                                                      \
    }                                                                                          \
    static_assert(true)
