// The native reader of stills on any bytes: no crash, no hang, no read out of bounds; a row it
// gives make a record.
#include "fuzz_support.h"
#include "metadata/metadata_facts.h"
#include "metadata/native_still_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const NativeStillRead read = native_still_reader::read_bytes(fuzz::bytes(data, size));
    if (read.facts) {
        record_from_facts(QStringLiteral("/fuzz/still.jpg"), *read.facts);
    } else if (read.deferral.isEmpty()) {
        std::abort(); // a deferred still always says why
    }
    return 0;
}
