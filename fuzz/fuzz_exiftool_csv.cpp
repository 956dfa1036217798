// ExifTool's CSV output as the metadata reader takes it: decoding of the bytes, the CSV reader, the
// row parsing of the main pass and the fallback, and the error-stream rules.
#include "fuzz_support.h"

#include "metadata/csv_reader.h"
#include "metadata/exiftool_client.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // The first byte picks an offset, as the configured time zone would.
    const int tz_offset_minutes = input.isEmpty() ? 0 : (static_cast<unsigned char>(input.at(0)) - 128) * 12;
    const QString text = ExifToolClient::decode_exiftool_bytes(input);

    ExifToolClient client;
    const ExifToolEventCallback on_event = [](const LogEvent &) {};
    static const QRegularExpression date_only(QStringLiteral("^\\d{8}$"));
    for (const CsvRow &row : csv_read_rows(text)) {
        if (row.names.size() < row.values.size())
            fuzz::fail("a row holds more values than its header has columns");
        const QString path = row.value_or_empty(QStringLiteral("SourceFile"));
        if (const std::optional<MediaMetadata> record
            = client.process_metadata_row(path, row, tz_offset_minutes, on_event)) {
            if (!date_only.match(record->date_only).hasMatch())
                fuzz::fail("a record's date is not eight digits");
        }
        if (const std::optional<QString> fallback = ExifToolClient::fallback_capture_time_text(row))
            ExifToolClient::parse_date_time_with_tz(*fallback, tz_offset_minutes, path, on_event);
    }
    csv_read_records(text);
    ExifToolClient::_normalize_exiftool_error_text(text);
    ExifToolClient::is_stderr_summary(text);
    return 0;
}
