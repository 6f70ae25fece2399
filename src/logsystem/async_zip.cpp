/*
 * Packs the files of a folder tree into a zip archive through libzip, all within the constructor.
 * The constructor opens the archive, lets the recursive zip() add the files, and then closes it,
 * which is when libzip writes the data. Failures inside zip() travel as exceptions to the
 * constructor, which discards the archive and keeps the text in error_.
 */
#include "logsystem/async_zip.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace LogSystem {
namespace {

std::string ZipError(::zip* z) { return zip_strerror(z); }

}  // namespace

AsyncZip::AsyncZip(std::string fileName, std::string zipName) {
    int code = 0;
    ::zip* z = zip_open(zipName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error_ = std::string("cannot create ") + zipName + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        // Set on failure too; otherwise a routine waiting on Waiter would never go on.
        done_ = true;
        return;
    }
    try {
        zip(fileName, z);
        // An archive without entries is not written by libzip at all; an empty log folder still
        // uploads as a valid (empty) archive.
        if (zip_get_num_entries(z, 0) == 0) {
            zip_discard(z);
            // zip_discard has freed the handle, so z is cleared to keep the catch block from
            // discarding it again when the write below fails.
            z = nullptr;
            static const char kEmptyArchive[22] = {'P', 'K', 5, 6};
            std::ofstream out(zipName, std::ios::binary | std::ios::trunc);
            out.write(kEmptyArchive, sizeof kEmptyArchive);
            if (!out) throw std::runtime_error("cannot write " + zipName);
        } else if (zip_close(z) != 0) {
            // A failed zip_close leaves the archive open, so its error text must be copied before
            // the handle is discarded.
            const std::string why = ZipError(z);
            zip_discard(z);
            z = nullptr;
            throw std::runtime_error(why);
        }
    } catch (const std::exception& e) {
        if (z) zip_discard(z);
        error_ = e.what();
    }
    done_ = true;
}

void AsyncZip::zip(std::string fileName, ::zip* s) {
    if (fileName.empty() || fileName.back() != '/') fileName += '/';
    std::error_code ec;
    fs::directory_iterator it(fileName, ec);
    if (ec) throw std::runtime_error("cannot read the folder " + fileName + ": " + ec.message());
    for (const fs::directory_entry& entry : it) {
        if (entry.is_directory(ec)) {
            zip(entry.path().string(), s);
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + entry.path().string());
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The archive reads the data when it is closed, so it gets a copy of its own.
        void* copy = nullptr;
        if (!bytes.empty()) {
            copy = std::malloc(bytes.size());
            if (!copy) throw std::runtime_error("out of memory");
            std::memcpy(copy, bytes.data(), bytes.size());
        }
        // A last argument of 1 makes libzip own the buffer and free it with the source. An empty
        // file passes null, length 0 and 0, as there is nothing to free.
        zip_source_t* src = zip_source_buffer(s, copy, bytes.size(), copy ? 1 : 0);
        if (!src) {
            std::free(copy);
            throw std::runtime_error(ZipError(s));
        }
        const std::string name = entry.path().filename().string();
        // Entries carry no folder part, so a/x.log and b/x.log both become x.log. The overwrite
        // flag lets the one visited later replace the earlier; without it the second add would
        // fail.
        const zip_int64_t index = zip_file_add(s, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // libzip takes over the source only when the add succeeds. After a failure it must be
        // freed here, which releases the copied bytes as well.
        if (index < 0) {
            zip_source_free(src);
            throw std::runtime_error(ZipError(s));
        }
        zip_set_file_compression(s, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
        // Entries carry the time of packing, not the time of the file on disk.
        zip_file_set_mtime(s, static_cast<zip_uint64_t>(index), std::time(nullptr), 0);
    }
}

}  // namespace LogSystem
