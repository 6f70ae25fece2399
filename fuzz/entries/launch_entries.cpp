// The update records: what the update server and the writable data folder hand the launch
// flow. Whatever reads must write back and read again to the same record.
#include "entries.h"
#include "fuzz_entry.h"
#include "input.h"

#include "launch/record_json.h"
#include "launch/res_list_template.h"
#include "launch/version_template.h"

#include <vector>

namespace fuzz::entries {

namespace {

template <typename T>
void ReadBack(std::string_view text) {
    const std::optional<T> record = ReadRecord<T>(text);
    if (!record) return;
    const std::optional<T> again = ReadRecord<T>(WriteRecord(*record));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *record);
}

}  // namespace

void Records(Input input) {
    const std::string_view text = AsText(input);
    ReadBack<ResItemTemplate>(text);
    ReadBack<ResListTemplate>(text);
    ReadBack<Version>(text);
    ReadBack<VersionTemplate>(text);
    ReadBack<std::vector<ResItemTemplate>>(text);
}

}  // namespace fuzz::entries
