#include "ManuscriptGenerator.h"

#include <QStringList>

#include <random>

namespace ManuscriptGenerator {

namespace {

const QStringList names = {u"林野"_qs, u"苏晴"_qs, u"周叙白"_qs, u"老陈"_qs, u"阿May"_qs, u"许知远"_qs};
const QStringList places = {u"咖啡馆靠窗位"_qs, u"医院走廊"_qs, u"出租屋"_qs, u"天台"_qs, u"地铁站台"_qs,
                            u"律师事务所"_qs};
const QStringList times = {u"日"_qs, u"夜"_qs, u"黄昏"_qs, u"清晨"_qs};
const QStringList actions = {
    u"午后阳光斜落在桌面上，屏幕光标轻轻闪烁。"_qs,
    u"推门进来，外套上还挂着雨水，一言不发地坐下。"_qs,
    u"窗外一辆救护车呼啸而过，所有人都停下了手里的动作。"_qs,
    u"把一只旧信封推到桌子中间，信封上写着**绝密**两个字。"_qs,
};
const QStringList speeches = {
    u"你怎么现在才来？我等了你整整一个下午。"_qs,
    u"这件事我本来不想说，可是再不说就来不及了。"_qs,
    u"别问了，知道得越少对你越好。"_qs,
    u"我们说好的，谁也不许先走。"_qs,
    u"你以为我不知道吗？我早就看出来了。"_qs,
};
const QStringList directions = {u"（低声）"_qs, u"（冷笑）"_qs, u"（停顿）"_qs, u"（画外）"_qs};

}

QString generate(qsizetype targetBytes, const QString& newline)
{
    std::mt19937 random(20261216);
    const auto pick = [&random](const QStringList& list) -> const QString& {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };

    QStringList lines = {u"---"_qs, u"series: 回 声 之 城"_qs, u"title: 回声"_qs, u"draft: 2026-12 第三稿"_qs,
                         u"header: 《回声之城》之《回声》 第三稿"_qs, u"// 封面信息待定"_qs, u"---"_qs, QString()};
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
            add(u"EP%1 第%1集"_qs.arg(++episode, 2, 10, QLatin1Char('0')));
            add(QString());
        }
        ++scene;
        add(u"! 内 %1 - %2"_qs.arg(pick(places), pick(times)));
        add(QString());
        add(u"+ @%1 %2"_qs.arg(pick(names), pick(actions)));
        add(QString());
        for (int exchange = 0; exchange < 6; ++exchange) {
            add(u"@"_qs + pick(names) + (exchange % 4 == 3 ? u"（画外）"_qs : QString()));
            if (exchange % 3 == 1)
                add(u"¥ "_qs + pick(directions));
            add(exchange % 2 ? pick(speeches) : u"# "_qs + pick(speeches));
            if (exchange % 3 == 2)
                add(pick(directions));
            add(QString());
        }
        if (scene % 4 == 0)
            add(u"// 这一场节奏还要再压一压"_qs);
        add(u"+ %1和@%2对视一眼。"_qs.arg(pick(names), pick(names)));
        add(QString());
        if (scene % 3 == 0) {
            add(u"【切至】"_qs);
            add(QString());
        }
    }
    return lines.join(newline);
}

}
