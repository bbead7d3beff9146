#include "ManuscriptGenerator.h"

#include <QStringList>

#include <map>

#include <random>

using namespace Qt::StringLiterals;

namespace ManuscriptGenerator {

namespace {

const QStringList names = {u"林野"_s, u"苏晴"_s, u"周叙白"_s, u"老陈"_s, u"阿May"_s, u"许知远"_s};
const QStringList places = {u"咖啡馆靠窗位"_s, u"医院走廊"_s, u"出租屋"_s, u"天台"_s, u"地铁站台"_s,
                            u"律师事务所"_s};
const QStringList times = {u"日"_s, u"夜"_s, u"黄昏"_s, u"清晨"_s};
const QStringList actions = {
    u"午后阳光斜落在桌面上，屏幕光标轻轻闪烁。"_s,
    u"推门进来，外套上还挂着雨水，一言不发地坐下。"_s,
    u"窗外一辆救护车呼啸而过，所有人都停下了手里的动作。"_s,
    u"把一只旧信封推到桌子中间，信封上写着**绝密**两个字。"_s,
};
const QStringList speeches = {
    u"你怎么现在才来？我等了你整整一个下午。"_s,
    u"这件事我本来不想说，可是再不说就来不及了。"_s,
    u"别问了，知道得越少对你越好。"_s,
    u"我们说好的，谁也不许先走。"_s,
    u"你以为我不知道吗？我早就看出来了。"_s,
};
const QStringList directions = {u"（低声）"_s, u"（冷笑）"_s, u"（停顿）"_s, u"（画外）"_s};

}

QString generate(qsizetype targetBytes, const QString& newline)
{
    std::mt19937 random(20261216);
    const auto pick = [&random](const QStringList& list) -> const QString& {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };

    QStringList lines = {u"---"_s, u"series: 回 声 之 城"_s, u"title: 回声"_s, u"draft: 2026-12 第三稿"_s,
                         u"header: 《回声之城》之《回声》 第三稿"_s, u"// 封面信息待定"_s, u"---"_s, QString()};
    qsizetype bytes = 0;
    for (const QString& line : lines)
        bytes += line.toUtf8().size() + newline.size();

    const auto add = [&](const QString& line) {
        lines.append(line);
        bytes += line.toUtf8().size() + newline.size();
    };

    int episode = 0;
    int scene = 0;
    while (bytes < targetBytes) {
        if (scene % 12 == 0) {
            add(u"EP%1 第%1集"_s.arg(++episode, 2, 10, QChar(u'0')));
            add(QString());
        }
        ++scene;
        add(u"! 内 %1 - %2"_s.arg(pick(places), pick(times)));
        add(QString());
        add(u"+ @%1 %2"_s.arg(pick(names), pick(actions)));
        add(QString());
        for (int exchange = 0; exchange < 6; ++exchange) {
            add(u"@"_s + pick(names) + (exchange % 4 == 3 ? u"（画外）"_s : QString()));
            if (exchange % 3 == 1)
                add(u"¥ "_s + pick(directions));
            add(exchange % 2 ? pick(speeches) : u"# "_s + pick(speeches));
            if (exchange % 3 == 2)
                add(pick(directions));
            add(QString());
        }
        if (scene % 4 == 0)
            add(u"// 这一场节奏还要再压一压"_s);
        add(u"+ %1和@%2对视一眼。"_s.arg(pick(names), pick(names)));
        add(QString());
        if (scene % 3 == 0) {
            add(u"【切至】"_s);
            add(QString());
        }
    }
    return lines.join(newline);
}

const QString& cached(qsizetype targetBytes)
{
    static std::map<qsizetype, QString> texts;
    auto found = texts.find(targetBytes);
    if (found == texts.end())
        found = texts.emplace(targetBytes, generate(targetBytes, u"\n"_s)).first;
    return found->second;
}

}
