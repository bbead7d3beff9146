/*
 * Builds the notice as one plain-text string and supplies the channel's URL. fullNotice() calls
 * one builder per block and joins the results; the component block turns a list of Component
 * records into text through componentEntries(). Version strings of Qt, ICU, Pango, cairo and zlib
 * are asked of the libraries while the notice is built, whereas the other entries carry fixed
 * wording. Nothing is cached but the URL, so each call to fullNotice() composes the text anew.
 */
#include "Kestrine/Texts/LegalCompliance.h"

#include "Kestrine/ManuscriptExport/PdfWriterModule.h"
#include "Kestrine/Release/ApplicationInfo.h"

#include <unicode/uversion.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace Kestrine::LegalCompliance {

namespace {

// One third-party component as the notice lists it. Versions are those of the libraries loaded at run
// time, so the notice stays true whichever system packages are installed.
struct Component {
    // The lists below fill these fields by position. All five are strings, so a swapped pair would
    // still compile and print under the wrong label.
    QString nameAndVersion;
    QString owner;
    QString licence;
    QString source;
    // Empty when there is nothing to add; componentEntries() then leaves its line out.
    QString note;
};

QString icuVersion()
{
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    // Trailing zero fields are dropped down to two, so the four fields 1, 2, 0, 0 give "1.2".
    u_versionToString(version, text);
    return QString::fromLatin1(text);
}

// Pango and Cairo are the PDF writer's, in the module that brings them: their versions are those it loads.
QString pdfLibraryVersion(const char* (*PdfWriterModule::Table::*version)())
{
    // The argument picks which function pointer of the table to call. Without a table the result
    // is empty and the entry shows the bare library name. The parentheses below are needed because
    // a call binds more tightly than "->*".
    const PdfWriterModule::Table* writer = PdfWriterModule::table();
    return writer ? QString::fromLatin1((writer->*version)()) : QString();
}

QList<Component> sharedLibraries()
{
    // qVersion() and zlibVersion() are calls into the loaded library; the version macros of the
    // headers would give what the program was compiled against.
    return {
        {u"Qt "_s + QString::fromLatin1(qVersion()), u"The Qt Company Ltd. 及 Qt 项目贡献者"_s,
         u"GNU Lesser General Public License v3.0（LGPL-3.0）"_s,
         u"https://download.qt.io/archive/qt/"_s, {}},
        {u"ICU "_s + icuVersion(), u"Unicode, Inc."_s,
         u"Unicode License"_s, u"https://github.com/unicode-org/icu"_s, {}},
        {u"Pango "_s + pdfLibraryVersion(&PdfWriterModule::Table::pangoVersion), u"GNOME 项目及 Pango 贡献者"_s,
         u"GNU Lesser General Public License v2.1 或更高版本（LGPL-2.1-or-later）"_s,
         u"https://gitlab.gnome.org/GNOME/pango"_s, {}},
        {u"cairo "_s + pdfLibraryVersion(&PdfWriterModule::Table::cairoVersion),
         u"cairo 项目贡献者（freedesktop.org）"_s,
         u"GNU Lesser General Public License v2.1（LGPL-2.1）或 Mozilla Public License 1.1（MPL-1.1），任选其一"_s,
         u"https://gitlab.freedesktop.org/cairo/cairo"_s, {}},
        {u"zlib "_s + QString::fromLatin1(zlibVersion()), u"Jean-loup Gailly 与 Mark Adler"_s,
         u"zlib License"_s, u"https://zlib.net/"_s, {}},
        {u"Noto Sans CJK SC / Noto Serif CJK SC（系统字体包 fonts-noto-cjk 所装版本）"_s,
         u"Google 与 Adobe"_s, u"SIL Open Font License 1.1（OFL-1.1）"_s,
         u"https://github.com/notofonts/noto-cjk"_s, {}},
    };
}

QString componentEntries(const QList<Component>& components)
{
    QStringList lines;
    for (const Component& component : components) {
        // Three lines per component, or four with a note. The two leading spaces set the details
        // under the bullet.
        lines << u"• "_s + component.nameAndVersion + u" · "_s + component.owner
              << u"  协议："_s + component.licence
              << u"  源码："_s + component.source;
        if (!component.note.isEmpty())
            lines << u"  说明："_s + component.note;
    }
    // No line break follows the last entry, so the empty line between blocks comes from
    // fullNotice() alone.
    return lines.join(u'\n');
}

QString headerBlock()
{
    // The printed address is the same constant that officialChannelURL() parses, so the two cannot
    // drift apart.
    return u"诺维澜笺 · 版权、隐私与开源许可声明\n"_s
        + u"版本 "_s + ApplicationInfo::version() + u"（Build "_s + ApplicationInfo::build() + u"）\n"_s
        + u"Copyright © 2026 Velmora. 保留所有权利。\n"_s
        + u"官方发布与反馈频道："_s + officialChannelURLString;
}

QString ownershipAndPrivacyBlock()
{
    // Adjacent literals merge into one before "_s" applies, so the prefix on the first and the
    // suffix on the last cover the whole text.
    return u"一、作品归属与本机隐私声明\n"
        "1. 你在诺维澜笺中写下的剧本、笔记与语音转写文字，全部权利归你本人所有，本软件及其开发者不主张任何权利。\n"
        "2. 稿件以纯文本 Markdown（.md）保存在你自己的电脑或你自行选择的云同步文件夹中；本软件不需要账号，不设稿件服务器，"
        "不上传、不收集你的任何内容，也不会将其用于模型训练。\n"
        "3. 诊断日志导出仅记录启动环境、运行状态与报错/崩溃排查信息，绝不包含任何剧本正文或语音内容；是否导出与发送由你决定。"_s;
}

QString fontsAndIconsBlock()
{
    return u"二、字体与系统图标合规说明\n"
        "1. 本软件不附带任何字体文件。\n"
        "2. 界面与正文只使用操作系统已安装的字体：Songti SC 与 PingFang SC 在 Linux 上分别由系统字体包 fonts-noto-cjk 中的 "
        "Noto Serif CJK SC 与 Noto Sans CJK SC 承担，其余界面文字使用系统默认字体；界面图标取自系统图标主题与 Qt 的标准图标"
        "（本软件自身的应用图标除外）。\n"
        "3. Word 导出只在样式中写入字体名称，不嵌入字体文件；PDF 导出由 cairo 嵌入所用字形的子集，这是上述字体的 "
        "SIL Open Font License 1.1 明确允许的文档内嵌入方式。"_s;
}

QString linuxComponentsBlock()
{
    // Starts from the libraries taken from the system; the two whisper entries appended below
    // carry notes because the introduction's statement about system packages does not hold for
    // them.
    QList<Component> components = sharedLibraries();
    components.append({u"libsamplerate（系统软件包 libsamplerate0 所装版本）"_s, u"Erik de Castro Lopo"_s,
        u"BSD 2-Clause License"_s, u"https://github.com/libsndfile/libsamplerate"_s, {}});
    // The version that third_party/whisper builds from its checked source.
    components.append({u"whisper.cpp 1.9.1"_s, u"The ggml authors"_s, u"MIT License"_s,
        u"https://github.com/ggml-org/whisper.cpp"_s,
        u"离线语音识别引擎，静态编译在程序之内（随程序分发）；构建时从 npm 包 nodejs-whisper 0.3.1 取得其源码并校验。"_s});
    // The folder in this note is plain text, so it has to be edited by hand if the models are
    // stored elsewhere.
    components.append({u"Whisper 语音识别模型（small 与 large-v3 turbo）"_s, u"OpenAI"_s, u"MIT License"_s,
        u"https://github.com/openai/whisper"_s,
        u"模型权重不随程序分发，仅在你主动请求时下载到本机的 ~/.local/share/Norvelia/WhisperModels 文件夹。"_s});
    return u"三、Linux 版使用的第三方开源组件与许可\n"_s
        + u"Linux 版使用以下开源库、字体与模型，在此向各项目致谢并列明其许可与源码地址；除另有说明者外，"
          "它们均由系统软件包提供（程序在运行时动态链接或调用，不附带它们的副本）：\n\n"_s
        + componentEntries(components);
}

QString mitLicenceBlock()
{
    return u"四、MIT License 通用声明（适用于上述 MIT 许可组件）\n"
        "Permission is hereby granted, free of charge, to any person obtaining a copy of the MIT-licensed software "
        "listed above and its documentation, to deal in it without restriction, including the rights to use, copy, "
        "modify, merge, publish, distribute, sublicense and sell copies of it, provided that the copyright notice and "
        "this permission notice are included in all copies or substantial portions of it. THE SOFTWARE IS PROVIDED "
        "\"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED; IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT "
        "HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY ARISING FROM, OUT OF OR IN CONNECTION WITH THE "
        "SOFTWARE OR ITS USE."_s;
}

}

const QUrl& officialChannelURL()
{
    // Strict parsing gives an invalid URL for a malformed constant instead of a silently repaired
    // one.
    static const QUrl url(officialChannelURLString, QUrl::StrictMode);
    return url;
}

QString fullNotice()
{
    // The blocks carry their own numbers, 一 to 四, in their headings, so their order here must
    // follow those numbers.
    return QStringList{headerBlock(), ownershipAndPrivacyBlock(), fontsAndIconsBlock(), linuxComponentsBlock(),
                       mitLicenceBlock()}
        .join(u"\n\n"_s);
}

}
