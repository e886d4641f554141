// Reads an exchange diagram's SVG with Qt's XML reader, apart from the writer: whether it is
// well-formed SVG, and its lanes, arrows and end as their groups say.
#pragma once

#include <QFile>
#include <QXmlStreamReader>

#include <string>
#include <vector>

namespace velkor::test {

struct SvgDiagram {
    std::string Error;               // empty when the file is well-formed SVG
    std::vector<std::string> Lanes;  // "customer 127.0.0.1" (the party and its address)
    std::vector<std::string> Arrows; // "0x58 symetrický klíč", top to bottom
    std::vector<std::string> Steps;  // the arrows' data-step: the book's identifiers
    std::string EndStatus, EndText;
};

inline SvgDiagram ReadSvgDiagram(const QString& path) {
    SvgDiagram d;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d.Error = "cannot open " + path.toStdString();
        return d;
    }
    QXmlStreamReader xml(&file);
    QString group, party;
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto attributes = xml.attributes();
        if (root) {
            root = false;
            if (xml.name() != u"svg" || xml.namespaceUri() != u"http://www.w3.org/2000/svg")
                d.Error = "the root element is no SVG";
        }
        if (xml.name() == u"g") {
            group = attributes.value("class").toString();
            if (group == "lane") {
                party = attributes.value("data-party").toString();
                d.Lanes.push_back(party.toStdString());
            }
            if (group == "arrow")
                d.Steps.push_back(attributes.value("data-step").toString().toStdString());
            if (group == "end")
                d.EndStatus = attributes.value("data-status").toString().toStdString();
        } else if (xml.name() == u"text") {
            const QString cls = attributes.value("class").toString();
            const std::string text = xml.readElementText().toStdString();
            if (group == "lane" && cls == "address") d.Lanes.back() += " " + text;
            if (group == "arrow" && cls == "label") d.Arrows.push_back(text);
            if (group == "end" && cls == "label") d.EndText = text;
        }
    }
    if (xml.hasError()) d.Error = xml.errorString().toStdString();
    return d;
}

} // namespace velkor::test
