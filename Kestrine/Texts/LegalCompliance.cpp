#include "Texts/LegalCompliance.h"

#include "ApplicationInfo.h"

#include <pango/pango-utils.h>
#include <cairo.h>
#include <unicode/uversion.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QStringList>


namespace LegalCompliance {

namespace {

// One third-party component as the notice lists it. Versions are those of the libraries loaded at run
// time, so the notice stays true whichever system packages are installed.
struct Component {
    QString nameAndVersion;
    QString owner;
    QString licence;
    QString source;
    QString note;
};

QString icuVersion()
{
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return QString::fromLatin1(text);
}

QList<Component> sharedLibraries()
{
    return {
        {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("The Qt Company Ltd. 及 Qt 项目贡献者"),
         QStringLiteral("GNU Lesser General Public License v3.0（LGPL-3.0）"),
         QStringLiteral("https://download.qt.io/archive/qt/"), {}},
        {QStringLiteral("ICU ") + icuVersion(), QStringLiteral("Unicode, Inc."),
         QStringLiteral("Unicode License"), QStringLiteral("https://github.com/unicode-org/icu"), {}},
        {QStringLiteral("Pango ") + QString::fromLatin1(pango_version_string()), QStringLiteral("GNOME 项目及 Pango 贡献者"),
         QStringLiteral("GNU Lesser General Public License v2.1 或更高版本（LGPL-2.1-or-later）"),
         QStringLiteral("https://gitlab.gnome.org/GNOME/pango"), {}},
        {QStringLiteral("cairo ") + QString::fromLatin1(cairo_version_string()),
         QStringLiteral("cairo 项目贡献者（freedesktop.org）"),
         QStringLiteral("GNU Lesser General Public License v2.1（LGPL-2.1）或 Mozilla Public License 1.1（MPL-1.1），任选其一"),
         QStringLiteral("https://gitlab.freedesktop.org/cairo/cairo"), {}},
        {QStringLiteral("zlib ") + QString::fromLatin1(zlibVersion()), QStringLiteral("Jean-loup Gailly 与 Mark Adler"),
         QStringLiteral("zlib License"), QStringLiteral("https://zlib.net/"), {}},
        {QStringLiteral("Noto Sans CJK SC / Noto Serif CJK SC（系统字体包 fonts-noto-cjk 所装版本）"),
         QStringLiteral("Google 与 Adobe"), QStringLiteral("SIL Open Font License 1.1（OFL-1.1）"),
         QStringLiteral("https://github.com/notofonts/noto-cjk"), {}},
    };
}

QString componentEntries(const QList<Component>& components)
{
    QStringList lines;
    for (const Component& component : components) {
        lines << QStringLiteral("• ") + component.nameAndVersion + QStringLiteral(" · ") + component.owner
              << QStringLiteral("  协议：") + component.licence
              << QStringLiteral("  源码：") + component.source;
        if (!component.note.isEmpty())
            lines << QStringLiteral("  说明：") + component.note;
    }
    return lines.join(QLatin1Char('\n'));
}

QString headerBlock()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("0.8.1");
    QString build = ApplicationInfo::build();
    if (build.isEmpty())
        build = QStringLiteral("-");
    return QStringLiteral("诺维澜笺 · 版权、隐私与开源许可声明\n")
        + QStringLiteral("版本 ") + version + QStringLiteral("（Build ") + build + QStringLiteral("）\n")
        + QStringLiteral("Copyright © 2026 Velmora. 保留所有权利。\n")
        + QStringLiteral("官方发布与反馈频道：") + officialChannelURLString;
}

QString ownershipAndPrivacyBlock()
{
    return QStringLiteral(
        "一、作品归属与本机隐私声明\n"
        "1. 你在诺维澜笺中写下的剧本、笔记与语音转写文字，全部权利归你本人所有，本软件及其开发者不主张任何权利。\n"
        "2. 稿件以纯文本 Markdown（.md）保存在你自己的电脑或你自行选择的云同步文件夹中；本软件不需要账号，不设稿件服务器，"
        "不上传、不收集你的任何内容，也不会将其用于模型训练。\n"
        "3. 诊断日志导出仅记录启动环境、运行状态与报错/崩溃排查信息，绝不包含任何剧本正文或语音内容；是否导出与发送由你决定。");
}

QString fontsAndIconsBlock()
{
    return QStringLiteral(
        "二、字体与系统图标合规说明\n"
        "1. 本软件不附带任何字体文件。\n"
        "2. 界面与正文只使用操作系统已安装的字体：Songti SC 与 PingFang SC 在 Linux 上分别由系统字体包 fonts-noto-cjk 中的 "
        "Noto Serif CJK SC 与 Noto Sans CJK SC 承担，其余界面文字使用系统默认字体；界面图标取自系统图标主题与 Qt 的标准图标"
        "（本软件自身的应用图标除外）。\n"
        "3. Word 导出只在样式中写入字体名称，不嵌入字体文件；PDF 导出由 cairo 嵌入所用字形的子集，这是上述字体的 "
        "SIL Open Font License 1.1 明确允许的文档内嵌入方式。");
}

QString linuxComponentsBlock()
{
    return QStringLiteral("三、Linux 版使用的第三方开源组件与许可\n")
        + QStringLiteral("Linux 版使用以下由系统软件包提供的开源库与字体（程序在运行时动态链接或调用，不附带它们的副本），"
                         "在此向各项目致谢并列明其许可与源码地址：\n\n")
        + componentEntries(sharedLibraries());
}

QString macComponentsBlock()
{
    QList<Component> components = sharedLibraries();
    components.append({QStringLiteral("Whisper 语音识别模型（small 与 large-v3 turbo）"), QStringLiteral("OpenAI"),
                       QStringLiteral("MIT License"), QStringLiteral("https://github.com/openai/whisper"),
                       QStringLiteral("模型权重不随程序分发，仅在你主动请求时下载到本机 Application Support 中的 "
                                      "Norvelia/WhisperModels 文件夹。")});
    return QStringLiteral("三、macOS 版使用的第三方开源组件与模型许可\n")
        + QStringLiteral("感谢本软件的界面、排版导出与离线语音功能所依赖的以下开源项目与模型，其许可与源码地址如下：\n\n")
        + componentEntries(components);
}

QString mobileFrameworksBlock()
{
    return QStringLiteral(
        "三、iOS / iPadOS 版系统框架与开源组件说明\n"
        "1. iOS / iPadOS 版只使用系统自带的框架（如 UIKit、Foundation 与 AVFoundation），不附带第三方开源组件或语音模型。\n"
        "2. 语音写作使用系统的语音识别服务（Speech 框架），识别方式与隐私规则遵循系统设置；本软件不另行上传或保存你的语音。");
}

QString mitLicenceBlock()
{
    return QStringLiteral(
        "四、MIT License 通用声明（适用于上述 MIT 许可组件）\n"
        "Permission is hereby granted, free of charge, to any person obtaining a copy of the MIT-licensed software "
        "listed above and its documentation, to deal in it without restriction, including the rights to use, copy, "
        "modify, merge, publish, distribute, sublicense and sell copies of it, provided that the copyright notice and "
        "this permission notice are included in all copies or substantial portions of it. THE SOFTWARE IS PROVIDED "
        "\"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED; IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT "
        "HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY ARISING FROM, OUT OF OR IN CONNECTION WITH THE "
        "SOFTWARE OR ITS USE.");
}

QString componentsBlock(const QString& platform)
{
    const QString lowered = platform.toLower();
    if (lowered.contains(QLatin1StringView("linux")))
        return linuxComponentsBlock();
    if (lowered.contains(QLatin1StringView("mac")))
        return macComponentsBlock();
    return mobileFrameworksBlock();
}

}

const QUrl& officialChannelURL()
{
    static const QUrl url(officialChannelURLString, QUrl::StrictMode);
    return url;
}

QString fullNotice(const QString& platform)
{
    return QStringList{headerBlock(), ownershipAndPrivacyBlock(), fontsAndIconsBlock(), componentsBlock(platform),
                       mitLicenceBlock()}
        .join(QStringLiteral("\n\n"));
}

}
