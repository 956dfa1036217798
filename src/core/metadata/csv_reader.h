#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One data row of a CSV text that starts with a header row. `names` are the header's columns in
// their order; a row shorter than the header leaves its last columns absent, extra fields are dropped.
struct CsvRow {
    QStringList names;
    QStringList values;

    // The value of a column; when a header repeats a name, the later column wins.
    std::optional<QString> value(const QString &name) const;
    QString value_or_empty(const QString &name) const { return value(name).value_or(QString()); }
    // Column name -> value for the present columns (the later of two equal names wins).
    QHash<QString, QString> to_hash() const;
};

// Splits comma-separated text into records: double-quote quoting with doubled quotes, line breaks
// (LF, CR LF or CR) inside quotes kept. Lenient like common readers: a quote inside an unquoted
// field is kept as is, text after a closing quote is appended, an unclosed quote runs to the end.
// A blank line gives an empty record.
QList<QStringList> csv_read_records(const QString &text);

// The first non-blank record is the header; every later non-blank record becomes a row.
QList<CsvRow> csv_read_rows(const QString &text);
