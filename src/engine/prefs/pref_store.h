#pragma once
// Player preferences: key -> int, float or string, kept in an SQLite file so they survive the
// process being killed at any moment. Every write is its own committed transaction (WAL
// journal), so there is nothing to flush; Save exists for scripts that call it anyway.
//
// A key holds one value of one type; setting it with another type replaces it, and reading it
// as another type gives the default. Reads come from an in-memory copy loaded at open.
// A database that cannot be opened, or turns out corrupt, is logged once and left untouched on
// disk; the store then keeps working from memory for the rest of the run.
// Safe to use from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefStore {
public:
    // The process-wide store: <writable data folder>/prefs.sqlite, opened on first use.
    static PrefStore& Shared();
    // Closes the shared store; the next Shared() opens it again (tests repoint Paths first).
    // References from earlier Shared() calls must not be used afterwards.
    static void ResetShared();

    explicit PrefStore(std::string dbPath);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    void SetInt(std::string_view key, int value);
    int GetInt(std::string_view key, int def = 0) const;
    void SetFloat(std::string_view key, float value);
    float GetFloat(std::string_view key, float def = 0) const;
    void SetString(std::string_view key, std::string_view value);
    std::string GetString(std::string_view key, std::string_view def = "") const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    void Save();

    // False once the store runs from memory only (the file could not be opened or used).
    bool Persistent() const;
    const std::string& DbPath() const { return path_; }

private:
    using Value = std::variant<int, float, std::string>;

    std::string Open();
    std::string Load();
    void Close();
    void Set(std::string_view key, Value value);
    std::string Fail(const char* what, int rc);

    const std::string path_;
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
};

}  // namespace engine
