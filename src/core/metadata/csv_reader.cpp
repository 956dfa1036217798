#include "metadata/csv_reader.h"

#include <algorithm>

std::optional<QString> CsvRow::value(const QString &name) const
{
    const qsizetype count = std::min(names.size(), values.size());
    for (qsizetype i = count - 1; i >= 0; --i) {
        if (names.at(i) == name)
            return values.at(i);
    }
    return std::nullopt;
}

QHash<QString, QString> CsvRow::to_hash() const
{
    QHash<QString, QString> hash;
    const qsizetype count = std::min(names.size(), values.size());
    for (qsizetype i = 0; i < count; ++i)
        hash.insert(names.at(i), values.at(i));
    return hash;
}

QList<QStringList> csv_read_records(const QString &text)
{
    enum class State { StartRecord, StartField, InField, InQuoted, QuoteInQuoted };

    QList<QStringList> records;
    QStringList record;
    QString field;
    State state = State::StartRecord;

    const auto end_field = [&] {
        record.append(field);
        field.clear();
    };
    const auto end_record = [&] {
        records.append(record);
        record.clear();
    };

    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const bool line_end = c == u'\n' || c == u'\r';
        // A CR LF pair ends one line, not two.
        const auto skip_lf = [&] {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
        };
        // A comma ends the field, a line end the field and the record; true when `c` was either.
        const auto ends_field = [&] {
            if (c != u',' && !line_end)
                return false;
            if (line_end)
                skip_lf();
            end_field();
            if (line_end)
                end_record();
            state = line_end ? State::StartRecord : State::StartField;
            return true;
        };
        switch (state) {
        case State::StartRecord:
            if (line_end) {
                skip_lf();
                end_record(); // a blank line
                break;
            }
            [[fallthrough]];
        case State::StartField:
            if (c == u'"') {
                state = State::InQuoted;
            } else if (!ends_field()) {
                field.append(c);
                state = State::InField;
            }
            break;
        case State::InField:
            if (!ends_field())
                field.append(c);
            break;
        case State::InQuoted:
            if (c == u'"')
                state = State::QuoteInQuoted;
            else
                field.append(c);
            break;
        case State::QuoteInQuoted:
            if (c == u'"') {
                field.append(c);
                state = State::InQuoted;
            } else if (!ends_field()) {
                field.append(c);
                state = State::InField;
            }
            break;
        }
    }
    if (state != State::StartRecord) {
        end_field();
        end_record();
    }
    return records;
}

QList<CsvRow> csv_read_rows(const QString &text)
{
    const QList<QStringList> records = csv_read_records(text);
    QList<CsvRow> rows;
    QStringList header;
    bool have_header = false;
    for (const QStringList &record : records) {
        if (record.isEmpty())
            continue;
        if (!have_header) {
            header = record;
            have_header = true;
            continue;
        }
        CsvRow row;
        row.names = header;
        row.values = record.mid(0, header.size());
        rows.append(row);
    }
    return rows;
}
