/*
 * Keeps typed settings in a map of variants behind one mutex. The typed getters share a single
 * lookup that compares the requested type with the stored one, while a setter replaces both value
 * and type. Save writes nothing out and just counts its calls.
 */
#include "support/TestSettings.h"

namespace nolvi::testing {

template <class T>
T TestSettings::Get(const std::string& key, T fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // get_if gives null when the variant holds another type: after SetInt("k", 3), GetFloat("k",
    // 1) returns 1, not 3.
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : fallback;
}

bool TestSettings::HasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // The type is not looked at, so a key can be present and still give the fallback from a
    // getter.
    return values_.count(key) > 0;
}

int TestSettings::GetInt(const std::string& key, int fallback) const {
    return Get(key, fallback);
}

float TestSettings::GetFloat(const std::string& key, float fallback) const {
    return Get(key, fallback);
}

std::string TestSettings::GetString(const std::string& key, const std::string& fallback) const {
    return Get(key, fallback);
}

void TestSettings::SetInt(const std::string& key, int value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
}

void TestSettings::SetFloat(const std::string& key, float value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
}

void TestSettings::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
}

void TestSettings::DeleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

void TestSettings::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

void TestSettings::Save() {
    std::lock_guard lock(mutex_);
    ++saves_;
}

std::map<std::string, TestSettings::Value> TestSettings::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

int TestSettings::saveCount() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

}  // namespace nolvi::testing
