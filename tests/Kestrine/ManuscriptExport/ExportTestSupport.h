#pragma once

// Shared pieces of the export tests: reading the little-endian fields of a ZIP archive, putting an
// exported file where outside tools can open it and reading their listing of it.

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace ExportTestSupport {

using namespace Qt::StringLiterals;
using namespace Kestrine;

inline quint16 read16(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

inline quint32 read32(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// A manuscript of four scenes whose lines of every role with a placeholder also come holding only their
// marker: "+ " as Return leaves it after a line of dialogue, "#", "¥", "%" and "!", and full-width forms.
inline QString markerOnlyManuscript()
{
    return u"! 内 客厅 日\n@张三\n# 你好。\n+ \n!\n@李四\n#\n¥\n# 走吧。\n%\n！\n＋\n￥\n％\n"
           u"! 外 街道 夜\n+ 他走了。\n"_s;
}

// The words of the placeholders those lines stand for in the editor; none of them is printed.
inline const QStringList placeholderWords = {u"动作描写"_s, u"台词"_s, u"字幕内容"_s, u"轻声"_s, u"地点"_s};

// Writes the bytes to a file of that name in the test home; answers its path.
inline QString writeToHome(const QString& fileName, const QByteArray& bytes)
{
    const QString path = TestEnvironment::homePath() + u'/' + fileName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// The names in a zipinfo listing with decimal times ("unzip -Z -T"), in archive order; expects each entry
// stored uncompressed and dated 1 January 1980, 00:00.
inline QStringList storedNamesIn(const QString& listing)
{
    QStringList names;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() != 8 || !fields[0].startsWith(u'-'))
            continue;
        EXPECT_EQ(fields[5], u"stor"_s) << line.toStdString();
        EXPECT_EQ(fields[6], u"19800101.000000"_s) << line.toStdString();
        names.append(fields[7]);
    }
    return names;
}

}
