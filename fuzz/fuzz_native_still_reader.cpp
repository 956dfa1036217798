// The native reader of stills on any bytes: no crash, no hang, no read out of bounds; a row it
// gives makes a record the same way as ExifTool's rows do.
#include "fuzz_support.h"
#include "metadata/exiftool_client.h"
#include "metadata/native_still_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const NativeStillRead read = native_still_reader::read_bytes(fuzz::bytes(data, size));
    if (read.row) {
        static ExifToolClient client;
        client.process_metadata_row(QStringLiteral("/fuzz/still.jpg"), *read.row, 0, {});
    } else if (read.deferral.isEmpty()) {
        std::abort(); // a deferred still always says why
    }
    return 0;
}
