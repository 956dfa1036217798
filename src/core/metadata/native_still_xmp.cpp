/*
 * Turns the bytes of an XMP packet into a flat list of leaf values by walking its XML once, front
 * to back. One stream reader is shared by mutually recursive methods. Each of them is entered on a
 * start element and, on success, leaves the reader on that element's end, so a caller's next end
 * element is its own. Leaves gather in document order, and a form that is not handled, or an XML
 * error, discards the whole list rather than returning part of it.
 */
#include "metadata/native_still_xmp.h"

#include <QXmlStreamReader>

namespace native_still_detail {
namespace {

// Elements and attributes are matched by namespace URI, so a packet may bind any prefix to RDF.
const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");

bool is_rdf(const QXmlStreamReader &reader, const char *name)
{
    return reader.namespaceUri() == kRdf && reader.name() == QLatin1String(name);
}

class RdfReader
{
public:
    explicit RdfReader(const QByteArray &packet)
        : m_reader(packet)
    {
    }

    std::optional<QList<XmpProperty>> run()
    {
        // Zero outside rdf:RDF, where wrapper elements are passed over, and 1 inside it. Since
        // description() consumes its element whole, the elements met at 1 are direct children of
        // rdf:RDF.
        int rdf_depth = 0;
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            if (m_reader.isStartElement()) {
                if (rdf_depth == 0 && is_rdf(m_reader, "RDF")) {
                    rdf_depth = 1;
                } else if (rdf_depth == 1) {
                    // Inside rdf:RDF only descriptions of the resource are read.
                    if (!is_rdf(m_reader, "Description") || !description({}, {}, {}))
                        return std::nullopt;
                }
            } else if (m_reader.isEndElement() && rdf_depth == 1 && is_rdf(m_reader, "RDF")) {
                rdf_depth = 0;
            }
        }
        // Checked after the loop because an error also makes atEnd() true. Well-formed XML without
        // rdf:RDF gives an empty list, not nullopt.
        if (m_reader.hasError())
            return std::nullopt;
        return m_properties;
    }

private:
    // The attributes that are properties (not RDF's or XML's own), each a leaf below `path`.
    bool attribute_properties(const QString &ns, const QString &name, const QStringList &path)
    {
        for (const QXmlStreamAttribute &attribute : m_reader.attributes()) {
            const QString uri = attribute.namespaceUri().toString();
            // rdf:about and xml:lang are dropped here, as is an attribute without a namespace.
            if (uri == kRdf || uri == kXml || uri.isEmpty())
                continue;
            // With an empty `name` the attribute is itself a top-level property:
            // tiff:Orientation="1" becomes name Orientation, no inner names, value 1, simple.
            // Otherwise it is a field, and its name is appended to `path`.
            add(ns.isEmpty() ? uri : ns, name.isEmpty() ? attribute.name().toString() : name,
                name.isEmpty() ? path : path + QStringList { attribute.name().toString() },
                attribute.value().toString(), name.isEmpty());
        }
        return true;
    }

    void add(
        const QString &ns, const QString &name, const QStringList &inner, const QString &value, bool simple)
    {
        m_properties.append({ ns, name, inner, value, simple });
    }

    // An rdf:Description (at the current start element) whose properties lie below the property
    // (ns, name) and `path`, or are top-level ones when `name` is empty.
    bool description(const QString &ns, const QString &name, const QStringList &path)
    {
        attribute_properties(ns, name, path);
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            // property() has already consumed the end of each child, so this end belongs to the
            // description itself.
            if (m_reader.isEndElement())
                return true;
            if (m_reader.isCharacters() && !m_reader.isWhitespace())
                return false;
            if (m_reader.isStartElement()) {
                const QString child_ns = m_reader.namespaceUri().toString();
                const QString child = m_reader.name().toString();
                const bool ok = name.isEmpty() ? property(child_ns, child, {})
                                               : property(ns, name, path + QStringList { child });
                if (!ok)
                    return false;
            }
        }
        // Reached when the XML breaks off or fails before the closing tag.
        return false;
    }

    // A property element at the current start element: a text, a resource, a structure or an array.
    bool property(const QString &ns, const QString &name, const QStringList &path)
    {
        const QXmlStreamAttributes attributes = m_reader.attributes();
        const bool top = path.isEmpty();
        if (attributes.hasAttribute(kRdf, QStringLiteral("resource"))) {
            add(ns, name, path, attributes.value(kRdf, QStringLiteral("resource")).toString(), false);
            // Moves to the end of this element, which the caller relies on; content beside the
            // resource is ignored.
            m_reader.skipCurrentElement();
            return !m_reader.hasError();
        }
        const bool resource
            = attributes.value(kRdf, QStringLiteral("parseType")) == QLatin1String("Resource");
        // Set when an attribute has been recorded as a field, so that the element's own text no
        // longer counts as a simple value.
        bool fields = false;
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QString uri = attribute.namespaceUri().toString();
            if (uri != kRdf && uri != kXml && !uri.isEmpty()) {
                add(ns, name, path + QStringList { attribute.name().toString() },
                    attribute.value().toString(), false);
                fields = true;
            }
        }
        QString text;
        bool children = false;
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            if (m_reader.isEndElement()) {
                // An element without children yields a leaf even when it is empty, so an empty
                // dc:title gives the value "". One holding an empty rdf:Bag yields none, since
                // `children` is set by then.
                if (!children)
                    add(ns, name, path, text, top && !resource && !fields);
                return true;
            }
            if (m_reader.isCharacters()) {
                // Text mixed with child elements is refused in either order: here when it follows
                // a child, and below when it precedes one. Blanks used for indenting pass.
                if (!m_reader.isWhitespace() && children)
                    return false;
                // Appended, because a comment or CDATA section can split one text into several
                // tokens. The value is kept untrimmed.
                text += m_reader.text();
                continue;
            }
            if (!m_reader.isStartElement())
                continue;
            if (!text.trimmed().isEmpty())
                return false;
            children = true;
            const QString child = m_reader.name().toString();
            bool ok = true;
            // Containers and descriptions add no name of their own, so `path` is passed on
            // unchanged; array() adds "li" per item. In xmpMM:History, a Seq whose li holds
            // stEvt:when gives name History and inner {li, when}.
            if (is_rdf(m_reader, "Bag") || is_rdf(m_reader, "Seq") || is_rdf(m_reader, "Alt"))
                ok = array(ns, name, path);
            else if (is_rdf(m_reader, "Description"))
                ok = description(ns, name, path);
            else
                ok = property(ns, name, path + QStringList { child });
            if (!ok)
                return false;
        }
        return false;
    }

    // An rdf:Bag, rdf:Seq or rdf:Alt at the current start element: each item lies below the property.
    bool array(const QString &ns, const QString &name, const QStringList &path)
    {
        // Items carry no index: two entries of a dc:subject Bag both get inner {li} and differ
        // only by their order in the list.
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            if (m_reader.isEndElement())
                return true;
            if (m_reader.isCharacters() && !m_reader.isWhitespace())
                return false;
            if (m_reader.isStartElement()) {
                if (!is_rdf(m_reader, "li")
                    || !property(ns, name, path + QStringList { QStringLiteral("li") }))
                    return false;
            }
        }
        return false;
    }

    QXmlStreamReader m_reader;
    QList<XmpProperty> m_properties;
};

} // namespace

std::optional<QList<XmpProperty>> xmp_properties(const QByteArray &packet)
{
    // Writers pad a packet with blanks or NULs after its end.
    qsizetype end = packet.size();
    // Only the tail is cut, since a NUL is not a legal XML character and would fail the parse. A
    // packet of nothing but padding stops at zero, before at() could be asked for index -1.
    while (end > 0
        && (packet.at(end - 1) == '\0' || packet.at(end - 1) == ' ' || packet.at(end - 1) == '\n'
            || packet.at(end - 1) == '\r' || packet.at(end - 1) == '\t'))
        --end;
    return RdfReader(packet.left(end)).run();
}

} // namespace native_still_detail
