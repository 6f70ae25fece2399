/*
 * Keeps typed preferences in an in-memory map and mirrors each change to an SQLite table. The
 * constructor runs Open, which prepares the file and the write statements, then Load, which fills
 * the map; if either fails, the store drops the database and goes on from memory. Getters read the
 * map alone, while setters and deletes write the file first and then the map, under one mutex. db_
 * doubles as the mode flag: once Close has made it null, writes touch only the map. Errors are
 * composed under the lock but logged after it is released.
 */
#include "engine/prefs/pref_store.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"

namespace engine {
namespace {

// The type column; stored next to the value so a key keeps the type it was set with.
enum StoredType : int { kInt = 0, kFloat = 1, kString = 2 };
static_assert(std::variant_size_v<std::variant<int, float, std::string>> == 3);

std::mutex gSharedMutex;
std::unique_ptr<PrefStore> gShared;

// Extended result codes carry the primary code in the low byte, so 267, a corruption variant,
// masks to 11, SQLITE_CORRUPT.
bool Corrupt(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

PrefStore& PrefStore::Shared() {
    {
        std::lock_guard lock(gSharedMutex);
        if (gShared) return *gShared;
    }
    // Opened outside the lock: opening may log, and a log listener may want the store.
    auto store = std::make_unique<PrefStore>(Paths::WritableDataFolder() + "/prefs.sqlite");
    std::lock_guard lock(gSharedMutex);
    // Two threads may both have opened a store; the first to get here wins. The other's copy is
    // destroyed after the lock is released, because `store` was declared before `lock`.
    if (!gShared) gShared = std::move(store);
    return *gShared;
}

void PrefStore::ResetShared() {
    std::unique_ptr<PrefStore> old;
    {
        std::lock_guard lock(gSharedMutex);
        // Moving out leaves gShared null, and `old` is destroyed after the inner block, so the
        // database is closed without holding the lock.
        old = std::move(gShared);
    }
}

PrefStore::PrefStore(std::string dbPath) : path_(std::move(dbPath)) {
    std::string error = Open();
    if (error.empty()) error = Load();
    if (!error.empty()) {
        Close();
        // Load may have failed after reading some rows; a partial set is discarded so the store
        // starts empty.
        values_.clear();
        Log::Error(error + "; preferences are kept in memory only for this run");
    }
}

PrefStore::~PrefStore() { Close(); }

// Reads the connection's latest error, so it must be called before Close. The errstr branch serves
// an open that produced no handle at all.
std::string PrefStore::Fail(const char* what, int rc) {
    std::string message = "PrefStore: " + std::string(what) + " '" + path_ + "': ";
    message += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return message;
}

std::string PrefStore::Open() {
    if (path_.empty()) return "PrefStore: no database path given";
    std::error_code ec;
    const auto parent = std::filesystem::path(path_).parent_path();
    // A bare file name has no parent to create. With `ec` a failure here does not throw; it shows
    // up as the open error below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a handle even when opening fails; it supplies the message here and
    // is released by the constructor's Close.
    if (rc != SQLITE_OK) return Fail("cannot open", rc);
    // Waits up to two seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // WAL with synchronous=NORMAL: a commit is in the file (through the OS) before the call
    // returns, which is what survives a killed process; only a power cut may lose the last one.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";
    // The value column has no declared type, so SQLite stores integers, floats and text as they
    // were bound, without converting them.
    rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail("cannot use", rc);

    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &upsert_,
                            nullptr);
    // Each step runs only if the one before succeeded, so rc holds the first failure. Statements
    // already prepared are finalized by Close.
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &erase_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs", -1, &eraseAll_, nullptr);
    if (rc != SQLITE_OK) return Fail("cannot prepare statements for", rc);
    return {};
}

std::string PrefStore::Load() {
    // A damaged page may hide behind a valid header; check before trusting any row.
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "";
        // A row is the success case of the step; turning it into OK lets one test below catch both
        // prepare and step failures. Finding no row also counts as a failure.
        rc = SQLITE_OK;
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_OK) return Fail("cannot check", rc);
    if (verdict != "ok") return "PrefStore: database '" + path_ + "' is corrupt: " + verdict;

    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &select, nullptr);
    if (rc != SQLITE_OK) return Fail("cannot read", rc);
    int skipped = 0;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_blob(select, 0));
        // The length comes from SQLite instead of a terminator, so a key with embedded zero bytes
        // is read whole.
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_int(select, 1)) {
            case kInt: {
                const sqlite3_int64 v = sqlite3_column_int64(select, 2);
                values_[std::move(key)] = static_cast<int>(v);
                break;
            }
            // A float widens to double without loss when stored, so narrowing it here returns the
            // value that was set.
            case kFloat:
                // SQLite keeps NaN as NULL.
                values_[std::move(key)] = sqlite3_column_type(select, 2) == SQLITE_NULL
                                              ? std::numeric_limits<float>::quiet_NaN()
                                              : static_cast<float>(sqlite3_column_double(select, 2));
                break;
            case kString: {
                const char* v = reinterpret_cast<const char*>(sqlite3_column_blob(select, 2));
                values_[std::move(key)] =
                    std::string(v ? v : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 2)));
                break;
            }
            // Such a row is left in the file and is not visible through the getters or HasKey.
            default: ++skipped;
        }
    }
    sqlite3_finalize(select);
    // The loop also ends on an error; only DONE means that all rows were read.
    if (rc != SQLITE_DONE) return Fail("cannot read", rc);
    if (skipped)
        Log::Warning("PrefStore: skipped " + std::to_string(skipped) + " row(s) of unknown type in '" + path_ + "'");
    return {};
}

// Statements are finalized before the connection, since sqlite3_close refuses while any are open.
// Null pointers are accepted and fields are reset, so a second call, as from the destructor after
// a failed write, does nothing. Outside construction and destruction the caller holds mutex_.
void PrefStore::Close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    sqlite3_finalize(eraseAll_);
    upsert_ = erase_ = eraseAll_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool PrefStore::Persistent() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

void PrefStore::Set(std::string_view key, Value value) {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        if (db_) {
            // A string_view need not be terminated, so the length is passed; SQLITE_TRANSIENT
            // makes SQLite take its own copy.
            sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            // The variant's alternatives are in StoredType order.
            sqlite3_bind_int(upsert_, 2, static_cast<int>(value.index()));
            if (const int* i = std::get_if<int>(&value)) {
                sqlite3_bind_int64(upsert_, 3, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                sqlite3_bind_double(upsert_, 3, *f);
            } else {
                const std::string& s = std::get<std::string>(value);
                sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
            const int rc = sqlite3_step(upsert_);
            // The statement is reused, so it is reset after success and failure alike; clearing
            // the bindings drops the copied key and value.
            sqlite3_reset(upsert_);
            sqlite3_clear_bindings(upsert_);
            if (rc != SQLITE_DONE) {
                error = Fail("cannot write key to", rc);
                // Only corruption ends persistence. After other failures, such as a busy or full
                // database, the next write tries the file again.
                if (Corrupt(rc)) Close();
            }
        }
        // Kept in memory even when the write failed: this run still sees what it set.
        auto it = values_.find(key);
        if (it == values_.end()) {
            values_.emplace(std::string(key), std::move(value));
        } else {
            it->second = std::move(value);
        }
    }
    // mutex_ is not recursive: a log listener that used this store would deadlock if this ran
    // under the lock.
    if (!error.empty()) Log::Error(error + " (key '" + std::string(key) + "')");
}

void PrefStore::SetInt(std::string_view key, int value) { Set(key, value); }
void PrefStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void PrefStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

// get_if yields null for another type, so a missing key and a mismatch both give the default:
// after SetFloat("k", 1.5f), GetInt("k", 7) returns 7.
int PrefStore::GetInt(std::string_view key, int def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    const int* v = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
    return v ? *v : def;
}

float PrefStore::GetFloat(std::string_view key, float def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    const float* v = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
    return v ? *v : def;
}

// Returns a copy, which stays valid after the lock is released and the entry changes.
std::string PrefStore::GetString(std::string_view key, std::string_view def) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

bool PrefStore::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

// Deleting an absent key is no error, as the statement still ends with DONE. The map entry goes
// even if the file delete failed, so this run no longer sees it.
void PrefStore::DeleteKey(std::string_view key) {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        if (db_) {
            sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(erase_);
            sqlite3_reset(erase_);
            sqlite3_clear_bindings(erase_);
            if (rc != SQLITE_DONE) {
                error = Fail("cannot delete key from", rc);
                if (Corrupt(rc)) Close();
            }
        }
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    }
    if (!error.empty()) Log::Error(error + " (key '" + std::string(key) + "')");
}

void PrefStore::DeleteAll() {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        if (db_) {
            // Has no parameters to clear, and also removes rows of unknown type that Load skipped.
            const int rc = sqlite3_step(eraseAll_);
            sqlite3_reset(eraseAll_);
            if (rc != SQLITE_DONE) {
                error = Fail("cannot delete all keys from", rc);
                if (Corrupt(rc)) Close();
            }
        }
        values_.clear();
    }
    if (!error.empty()) Log::Error(error);
}

void PrefStore::Save() {}

}  // namespace engine

namespace {
// Only the function's address is passed here, so static initialization does not open the database.
const engine::ProcessReset kPrefStoreReset{&engine::PrefStore::ResetShared};
}  // namespace
