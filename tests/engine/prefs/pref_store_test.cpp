/*
 * Exercises a typed key-value store that answers from memory and keeps its values in a file.
 * Several tests write through one store inside a block, let it be destroyed, then open another on
 * the same path, so the second set of reads can only come from disk. The fixture gives each test
 * its own temporary folder and collects error-level log messages, which show whether a failure was
 * reported and how often. The remaining tests kill a writing process, damage the file, use paths
 * that cannot be opened, switch the shared instance between folders and write from several
 * threads.
 */
#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/paths.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::PrefStore;

// Used by both the writing and the checking loops, so they agree on the names. The underscore
// keeps pairs apart: (1, 11) gives "w1_11" and (11, 1) gives "w11_1", where plain joining would
// give "w111" for both.
std::string WorkerKey(int worker, int i) { return std::string("w") + std::to_string(worker) + '_' + std::to_string(i); }

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only Error messages are kept, so a test that expects exactly one entry is not upset by
        // messages of other types.
        engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) errors.push_back(text);
        });
    }
    // Before the members go: the store is closed while its folder is there, and the log
    // listener above writes to them.
    void TearDown() override { engine::ResetProcessState(); }
    std::string DbPath() const { return tmp.Str() + "/prefs.sqlite"; }

    testsupport::TempDir tmp;
    std::vector<std::string> errors;
};

TEST_F(PrefStoreTest, ValuesRoundTripInMemoryAndThroughTheFile) {
    const std::pair<const char*, int> ints[] = {{"i0", 0}, {"ineg", -1}, {"imax", INT_MAX}, {"imin", INT_MIN}};
    const std::pair<const char*, float> floats[] = {{"f0", 0.0f},
                                                    {"fhalf", 1.5f},
                                                    {"fbig", -3.25e10f},
                                                    {"ftiny", 1e-30f},
                                                    {"finf", std::numeric_limits<float>::infinity()},
                                                    {"fthird", 1.0f / 3.0f}};
    // "snul" is built with an explicit length of 3, because a plain literal would end at its zero
    // byte and the test would store just "a".
    const std::pair<const char*, std::string> strings[] = {{"s0", ""},
                                                           {"shello", "hello"},
                                                           {"snul", std::string("a\0b", 3)},
                                                           {"sutf8", "\xe5\x85\x94\xe5\xad\x90"},
                                                           {"slong", std::string(100000, 'x')},
                                                           {"", "empty key"}};

    // The fallbacks 7 and "def" appear in none of the tables, so a lost key cannot pass as a
    // stored value. The lambda runs on the writing store and again on the reopened one.
    auto check = [&](const PrefStore& store) {
        for (const auto& [k, v] : ints) EXPECT_EQ(store.GetInt(k, 7), v) << k;
        for (const auto& [k, v] : floats) EXPECT_EQ(store.GetFloat(k, 7), v) << k;
        for (const auto& [k, v] : strings) EXPECT_EQ(store.GetString(k, "def"), v) << k;
        // NaN is unequal to itself, so it cannot sit in the table that EXPECT_EQ walks. HasKey
        // then shows that the entry itself is there.
        EXPECT_TRUE(std::isnan(store.GetFloat("fnan")));
        EXPECT_TRUE(store.HasKey("fnan"));
    };
    {
        PrefStore store(DbPath());
        ASSERT_TRUE(store.Persistent());
        for (const auto& [k, v] : ints) store.SetInt(k, v);
        for (const auto& [k, v] : floats) store.SetFloat(k, v);
        for (const auto& [k, v] : strings) store.SetString(k, v);
        store.SetFloat("fnan", std::numeric_limits<float>::quiet_NaN());
        store.SetInt("imax", 5);
        store.SetInt("imax", INT_MAX);  // the last write wins
        check(store);
    }
    PrefStore reopened(DbPath());
    check(reopened);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrefStoreTest, ReadingAsAnotherTypeGivesTheDefault) {
    {
        PrefStore store(DbPath());
        store.SetInt("n", 3);
        store.SetFloat("f", 2.5f);
        store.SetString("s", "12");
        // A key holds one value of one type: the text written next replaces the integer, and after
        // reopening GetInt gives its fallback for this key.
        store.SetInt("changes", 1);
        store.SetString("changes", "now text");
    }
    PrefStore store(DbPath());
    // Numbers are not converted into each other either: the integer 3 read as a float gives the
    // fallback -1, not 3.
    EXPECT_EQ(store.GetFloat("n", -1), -1);
    EXPECT_EQ(store.GetString("n", "d"), "d");
    EXPECT_EQ(store.GetInt("f", -1), -1);
    EXPECT_EQ(store.GetString("f", "d"), "d");
    EXPECT_EQ(store.GetInt("s", -1), -1);  // "12" is not parsed as a number
    EXPECT_EQ(store.GetFloat("s", -1), -1);
    EXPECT_EQ(store.GetInt("changes", -1), -1);
    EXPECT_EQ(store.GetString("changes"), "now text");
    EXPECT_EQ(store.GetInt("absent", 42), 42);
    EXPECT_EQ(store.GetString("absent"), "");
}

TEST_F(PrefStoreTest, DeletionsAreKeptInTheFile) {
    {
        PrefStore store(DbPath());
        for (const char* k : {"a", "b", "c"}) store.SetInt(k, 1);
        EXPECT_TRUE(store.HasKey("b"));
        store.DeleteKey("b");
        // Deleting an unknown key is not an error; the check of the error list at the end of the
        // test covers this call too.
        store.DeleteKey("never-set");
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_EQ(store.GetInt("b", 9), 9);
    }
    {
        PrefStore store(DbPath());
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_TRUE(store.HasKey("c"));
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("a"));
        // Written after DeleteAll in the same session, so the reopened file must show both in
        // order: the old keys gone and this one present.
        store.SetString("after", "x");
    }
    PrefStore store(DbPath());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.GetString("after"), "x");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrefStoreTest, WritesSurviveTheProcessBeingKilled) {
    // The child opens its own store after the fork and the parent opens one only after the child
    // is dead, so no open database is carried across the fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No destructor, no Save, no exit: the process dies right after the last call returns.
        auto* store = new PrefStore(DbPath());
        store->SetInt("coins", 10);
        store->SetInt("coins", 1250);
        store->SetFloat("volume", 0.75f);
        store->SetString("name", "rabbit");
        store->SetString("gone", "x");
        store->DeleteKey("gone");
        store->SetInt("last", 99);
        kill(getpid(), SIGKILL);
        // Reached only if the signal did not end the child. The parent would then see a normal
        // exit and fail at WIFSIGNALED, and the child never runs on into the rest of the test
        // program.
        _exit(3);
    }
    int status = 0;
    // Waiting first means the child can no longer be writing when the file is opened below. The
    // signal number is checked as well, so that a crash in the child is not taken for the intended
    // kill.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    PrefStore store(DbPath());
    EXPECT_TRUE(store.Persistent());
    EXPECT_EQ(store.GetInt("coins"), 1250);
    EXPECT_EQ(store.GetFloat("volume"), 0.75f);
    EXPECT_EQ(store.GetString("name"), "rabbit");
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.GetInt("last"), 99);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrefStoreTest, CorruptDatabaseIsLoggedLeftAloneAndMemoryKeepsWorking) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"garbage", [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(8192, 'G'); }},
        {"damaged pages",
         [](const std::string& path) {
             {
                 // The inner block closes this store before the raw bytes are written. Its 400
                 // values of 200 bytes come to 80,000 bytes, so the data reaches well past the
                 // first 4096 bytes, which are left whole.
                 PrefStore store(path);
                 for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
             }
             // Keep the header, scribble over everything after the first page.
             std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
             // Opening with both in and out keeps the existing contents; out alone would truncate
             // the file and leave no header to keep.
             f.seekp(4096);
             const std::string junk(std::string(8192, '\xA5'));
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.Str() + "/prefs.sqlite";
        c.damage(path);
        // SQLite can recover pages from its write-ahead log, so leftover side files could hide the
        // damage. Removing a file that does not exist is no error here.
        fs::remove(path + "-wal");
        fs::remove(path + "-shm");
        const std::string before = testsupport::ReadFile(path);
        // Cleared after the damage step, which may itself open a store, so the count below belongs
        // to the store under test alone.
        errors.clear();

        PrefStore store(path);
        EXPECT_FALSE(store.Persistent());
        // An ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];

        store.SetInt("coins", 5);
        store.SetString("name", "x");
        EXPECT_EQ(store.GetInt("coins"), 5);
        EXPECT_EQ(store.GetString("name"), "x");
        store.DeleteKey("name");
        EXPECT_FALSE(store.HasKey("name"));
        store.DeleteAll();
        // Still the one message from opening: the writes and deletions made in memory since then
        // add no more.
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(testsupport::ReadFile(path), before);  // nothing on disk is overwritten
    }
}

TEST_F(PrefStoreTest, UnopenablePathIsLoggedAndMemoryKeepsWorking) {
    fs::create_directories(tmp.Path() / "a-folder");
    tmp.Write("plain-file", "x");
    // The first path names an existing folder, the second treats a plain file as a folder. Each
    // must give exactly one error.
    for (const std::string& path : {tmp.Str() + "/a-folder", tmp.Str() + "/plain-file/prefs.sqlite", std::string()}) {
        SCOPED_TRACE(path);
        errors.clear();
        PrefStore store(path);
        EXPECT_FALSE(store.Persistent());
        EXPECT_EQ(errors.size(), 1u);
        store.SetFloat("f", 1.25f);
        EXPECT_EQ(store.GetFloat("f"), 1.25f);
    }
}

TEST_F(PrefStoreTest, SharedStoreLivesInTheWritableFolderAndCanBeRepointed) {
    testsupport::TempDir other;
    // The test never creates this "data" folder itself, so the file found below shows that it is
    // made on the way to opening the store.
    engine::Paths::SetWritableDataFolder(tmp.Str() + "/data");
    PrefStore::Shared().SetInt("k", 1);
    EXPECT_EQ(&PrefStore::Shared(), &PrefStore::Shared());
    EXPECT_EQ(PrefStore::Shared().DbPath(), tmp.Str() + "/data/prefs.sqlite");
    EXPECT_TRUE(fs::exists(tmp.Path() / "data/prefs.sqlite"));

    // The shared store is dropped before the folder changes, so the next Shared() call opens one
    // in the new place.
    PrefStore::ResetShared();
    engine::Paths::SetWritableDataFolder(other.Str());
    EXPECT_FALSE(PrefStore::Shared().HasKey("k"));
    PrefStore::Shared().SetInt("k", 2);

    PrefStore::ResetShared();
    engine::Paths::SetWritableDataFolder(tmp.Str() + "/data");
    // The value is 1, not the 2 written in between, so the two folders kept separate data.
    EXPECT_EQ(PrefStore::Shared().GetInt("k"), 1);
}

TEST_F(PrefStoreTest, WorkersWriteConcurrently) {
    {
        PrefStore store(DbPath());
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            // Each worker has its own 50 keys and can therefore expect to read back what it just
            // wrote, while "shared" is written by all four at once.
            workers.emplace_back([&store, t] {
                for (int i = 0; i < 50; ++i) {
                    const std::string key = WorkerKey(t, i);
                    store.SetInt(key, i);
                    EXPECT_EQ(store.GetInt(key, -1), i);
                    store.SetString("shared", key);
                }
            });
        }
        // The threads hold a reference to the store, so they must end before the block destroys
        // it.
        for (auto& w : workers) w.join();
    }
    PrefStore store(DbPath());
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 50; ++i) EXPECT_EQ(store.GetInt(WorkerKey(t, i), -1), i);
    }
    // Which worker wrote last is not predictable, so only the leading "w" is checked; rfind with
    // position 0 matches at the start alone.
    EXPECT_EQ(store.GetString("shared").rfind("w", 0), 0u);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
