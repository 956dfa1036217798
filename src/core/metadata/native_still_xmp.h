#pragma once

// An XMP packet read by the native reader itself: every property with its namespace, so that a
// still's answer depends only on its own packet (libexiv2 keeps the prefixes it has met in a
// registry shared by the whole process, which other files change).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace native_still_detail {

struct XmpProperty {
    QString ns; // namespace of the top-level property
    QString name; // its local name
    QStringList inner; // the local names of the fields and items below it, outermost first
    QString value;
    bool simple = false; // a top-level property with a plain text value
};

// Every leaf value of the packet's RDF; nothing when the packet is not well-formed XML or its RDF
// takes a form not read here.
std::optional<QList<XmpProperty>> xmp_properties(const QByteArray &packet);

} // namespace native_still_detail
