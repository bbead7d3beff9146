/*
 * Assembles a synthetic Chinese screenplay from word tables, with one seeded generator making the
 * choices. A writer object lays down fixed front matter, then episodes made of scenes, and scenes
 * made of action paragraphs and speeches, until a running byte count reaches the target. Text and
 * count grow together in one append method, while the lists of names live for the run, the episode
 * or the scene. Since the draws form a single sequence, adding, removing or reordering one, or
 * resizing a table, changes the text that follows.
 */
#include "ManuscriptGenerator.h"

#include <QStringList>

#include <map>
#include <random>

using namespace Qt::StringLiterals;

namespace ManuscriptGenerator {

namespace {

const QStringList surnames = {u"林"_s, u"苏"_s, u"周"_s, u"陈"_s, u"许"_s, u"沈"_s, u"顾"_s, u"陆"_s, u"江"_s,
    u"叶"_s, u"秦"_s, u"韩"_s, u"唐"_s, u"宋"_s, u"程"_s, u"梁"_s, u"方"_s, u"孟"_s, u"白"_s, u"夏"_s, u"贺"_s,
    u"萧"_s, u"邵"_s, u"温"_s, u"杜"_s, u"罗"_s, u"段"_s, u"傅"_s, u"严"_s, u"钟"_s, u"谢"_s, u"曹"_s, u"袁"_s,
    u"邓"_s, u"彭"_s, u"蒋"_s, u"魏"_s, u"吕"_s, u"丁"_s, u"贾"_s, u"欧阳"_s, u"司马"_s};
// Indexed one QChar at a time, so characters added here must fit in a single UTF-16 unit; a
// surrogate pair would be split.
const QString givenNameCharacters =
    u"野晴叙白知远若宁子言一鸣安然晓雪清和思源明哲嘉怡景行书瑶承泽慕云以琛念初北辰砚秋星河语桐月川雨薇南乔亦舟听澜时微望舒长风"_s;
const QStringList nicknamePrefixes = {u"老"_s, u"小"_s, u"阿"_s};
const QStringList roleTitles = {u"护士"_s, u"警察"_s, u"司机"_s, u"服务员"_s, u"记者"_s, u"医生"_s, u"保安"_s,
    u"律师"_s, u"秘书"_s, u"老板娘"_s, u"快递员"_s, u"前台"_s, u"经理"_s, u"房东"_s, u"法官"_s, u"路人"_s,
    u"助理"_s, u"邻居"_s, u"老师"_s, u"学生"_s, u"出租车司机"_s, u"狱警"_s, u"主持人"_s};
// Joined to a role title without a space: 23 titles and 7 ordinals give 161 possible guests of
// this kind.
const QStringList roleOrdinals = {u"甲"_s, u"乙"_s, u"丙"_s, u"A"_s, u"B"_s, u"1"_s, u"2"_s};
// The leads, who appear throughout; the navigator benchmark tags two of them.
const QStringList leads = {u"林野"_s, u"苏晴"_s, u"周叙白"_s, u"老陈"_s, u"阿May"_s, u"许知远"_s, u"小雨"_s,
    u"沈若宁"_s, u"顾北辰"_s, u"Tony"_s};

const QStringList districts = {u"老城区"_s, u"江北"_s, u"滨海新区"_s, u"南山"_s, u"城中村"_s, u"开发区"_s,
    u"大学城"_s, u"东港"_s, u"西郊"_s, u"旧厂区"_s, u"高铁站前"_s, u"半山"_s};
const QStringList places = {u"咖啡馆靠窗位"_s, u"医院走廊"_s, u"出租屋"_s, u"天台"_s, u"地铁站台"_s,
    u"律师事务所"_s, u"警局审讯室"_s, u"会议室"_s, u"便利店"_s, u"夜市"_s, u"码头"_s, u"地下停车场"_s,
    u"电梯间"_s, u"病房"_s, u"教室"_s, u"酒吧"_s, u"厨房"_s, u"客厅"_s, u"卧室"_s, u"车内"_s, u"机场到达大厅"_s,
    u"火锅店包间"_s, u"画廊"_s, u"报社编辑部"_s, u"法庭"_s, u"废弃仓库"_s, u"屋顶花园"_s, u"旧书店"_s,
    u"自助洗衣房"_s, u"公交车上"_s, u"派出所门口"_s, u"殡仪馆"_s, u"游泳馆"_s, u"菜市场"_s, u"KTV包厢"_s};
const QStringList owners = {u"林家"_s, u"苏晴公寓"_s, u"周家老宅"_s, u"许知远办公室"_s, u"顾氏集团"_s,
    u"老陈面馆"_s};
const QStringList times = {u"日"_s, u"夜"_s, u"黄昏"_s, u"清晨"_s, u"凌晨"_s, u"午后"_s, u"傍晚"_s, u"深夜"_s,
    u"雨夜"_s, u"日/夜"_s};

const QStringList subjects = {u"她"_s, u"他"_s, u"两人"_s, u"众人"_s, u"所有人"_s, u"门外的人"_s, u"对方"_s};
// The three empty entries out of 14 let the deed follow the subject directly. Entries that need a
// pause carry their own comma.
const QStringList manners = {u"缓缓"_s, u"猛地"_s, u"不动声色地"_s, u"犹豫了一下，"_s, u"沉默片刻，"_s,
    u"终于"_s, u"下意识地"_s, u"一言不发地"_s, u"小心翼翼地"_s, u"假装若无其事地"_s, u"深吸一口气，"_s,
    QString(), QString(), QString()};
const QStringList deeds = {u"推开门"_s, u"把手机扣在桌上"_s, u"走到窗边"_s, u"翻开那本旧笔记"_s,
    u"盯着屏幕上的照片"_s, u"点燃一支烟又掐灭"_s, u"把信封推到桌子中间"_s, u"拉上窗帘"_s, u"转身离开"_s,
    u"捡起地上的钥匙"_s, u"脱下湿透的外套"_s, u"按下录音笔"_s, u"把杯子里的酒一饮而尽"_s, u"蹲下身系鞋带"_s,
    u"从口袋里摸出一张泛黄的车票"_s, u"在白板上画了一个圈"_s, u"拨通了一个号码，又挂断"_s, u"靠在墙上"_s,
    u"看了一眼手表"_s, u"把文件一页一页撕碎"_s, u"打开冰箱，里面空空如也"_s, u"关掉了所有的灯"_s,
    u"把救护车的声音关在窗外"_s, u"在纸上写下三个字"_s, u"替对方拉开椅子"_s, u"擦掉镜子上的雾气"_s};
const QStringList aftermaths = {u"屋里只剩下挂钟的声音"_s, u"雨越下越大"_s, u"谁也没有说话"_s,
    u"远处传来警笛声"_s, u"楼道里的声控灯灭了"_s, u"手机在桌上震个不停"_s, u"窗外的霓虹一明一暗"_s,
    u"电视里正播着晚间新闻"_s, u"走廊尽头的灯忽明忽暗"_s, u"风把门吹得吱呀作响"_s, u"锅里的水早已烧干"_s,
    u"隔壁传来婴儿的哭声"_s};
// Complete sentences with their own closing punctuation, because actionSentence returns them
// untouched.
const QStringList sceneries = {
    u"午后阳光斜落在桌面上，屏幕光标轻轻闪烁。"_s,
    u"墙上贴满了剪报和照片，红线把它们一一连起来。"_s,
    u"桌上摊着几份没签字的合同，烟灰缸已经满了。"_s,
    u"人潮从出站口涌出来，广播里一遍遍播报着晚点的车次。"_s,
    u"屋子收拾得很干净，只有茶几上放着一只落了灰的相框。"_s,
    u"霓虹灯牌坏了一半，只剩“营业中”三个字亮着。"_s,
    u"凌晨三点，整条街只有这一家店还亮着灯。"_s,
    u"空气里有消毒水的味道，监护仪有节奏地响着。"_s,
    u"江面上起了雾，货轮的汽笛声从很远的地方传来。"_s,
    u"23:47，手机屏幕上跳出一条未读消息：“明天见。”"_s,
};
// Kept without closing punctuation, which speechText adds after each clause.
const QStringList clauses = {u"你怎么现在才来"_s, u"我等了你整整一个下午"_s, u"这件事我本来不想说"_s,
    u"可是再不说就来不及了"_s, u"别问了"_s, u"知道得越少对你越好"_s, u"我们说好的"_s, u"谁也不许先走"_s,
    u"你以为我不知道吗"_s, u"我早就看出来了"_s, u"你听我说"_s, u"不是你想的那样"_s, u"那天晚上到底发生了什么"_s,
    u"我没有别的选择"_s, u"钱我会还你的"_s, u"给我三天时间"_s, u"这份合同有问题"_s, u"你签字之前看过吗"_s,
    u"他不会回来了"_s, u"我不相信"_s, u"把话说清楚"_s, u"你到底站在哪一边"_s, u"我累了"_s, u"今天先到这儿吧"_s,
    u"监控我已经调出来了"_s, u"那个人你认识吗"_s, u"十年前的案子早就结了"_s, u"可凶手还在外面"_s,
    u"我只想知道真相"_s, u"真相有那么重要吗"_s, u"你变了"_s, u"我们都变了"_s, u"OK，就按你说的办"_s,
    u"手机号是138 0013 8000"_s, u"密码是她的生日"_s, u"我明天一早的飞机"_s, u"你不用送我"_s,
    u"对不起"_s, u"没关系"_s, u"你还记得这首歌吗"_s, u"那年我们在天台上听过"_s, u"妈，我回来了"_s,
    u"饭在锅里，自己热一下"_s, u"你先回去"_s, u"这里交给我"_s, u"你疯了吗"_s, u"这是唯一的办法"_s,
    u"如果我当时拦住他"_s, u"一切都会不一样"_s, u"别自责了"_s, u"不是你的错"_s, u"证据呢"_s,
    u"拿不出证据就别乱说"_s, u"我会找到的"_s, u"你最好说到做到"_s};
// Repeats act as weights: of nine entries, three are full stops and three are commas, so each of
// those comes up a third of the time and the other marks once in nine.
const QStringList clauseEnds = {u"。"_s, u"。"_s, u"。"_s, u"？"_s, u"！"_s, u"……"_s, u"，"_s, u"，"_s, u"，"_s};
const QStringList interjections = {u"嗯。"_s, u"好。"_s, u"什么？"_s, u"……"_s, u"走！"_s, u"是我。"_s,
    u"不行。"_s, u"你说呢？"_s};
const QStringList directions = {u"低声"_s, u"冷笑"_s, u"停顿"_s, u"画外"_s, u"哽咽"_s, u"压低声音"_s,
    u"看向窗外"_s, u"笑了笑"_s, u"对着电话"_s, u"不耐烦地"_s, u"半晌"_s, u"一字一顿"_s};
// These carry their own brackets and go straight after the name in a cue, unlike the directions,
// which get brackets or a marker where they are used.
const QStringList cueExtensions = {u"（画外）"_s, u"（电话里）"_s, u"（O.S.）"_s, u"（V.O.）"_s, u"（回忆）"_s};
const QStringList transitions = {u"【切至】"_s, u"【淡出】"_s, u"【闪回】"_s, u"【叠化】"_s, u"【黑场】"_s,
    u"【闪回结束】"_s};
const QStringList subtitles = {u"三年前"_s, u"当天夜里"_s, u"第二天清晨"_s, u"一周后"_s, u"十年前 · 江北"_s};
const QStringList notes = {u"这一场节奏还要再压一压"_s, u"和制片确认一下外景能不能拍"_s, u"台词太满，删一半"_s,
    u"这里埋的伏笔第九集要收"_s, u"演员档期待定"_s, u"改：动机不够，再想想"_s, u"参考第一稿的结尾"_s};
const QStringList props = {u"信封"_s, u"录音笔"_s, u"外套"_s, u"屏幕"_s, u"车票"_s, u"相框"_s, u"钥匙"_s,
    u"合同"_s};
const QStringList episodeWords = {u"回声"_s, u"雨夜"_s, u"旧案"_s, u"重逢"_s, u"裂痕"_s, u"真相"_s, u"告别"_s,
    u"证人"_s, u"归途"_s, u"暗涌"_s, u"迷雾"_s, u"破晓"_s, u"心跳"_s, u"空城"_s, u"余烬"_s};

// Writes the manuscript line by line, drawing everything from one seeded generator.
class ScriptWriter {
public:
    ScriptWriter(qsizetype targetBytes, const QString& newline)
        : targetBytes(targetBytes)
        , newline(newline)
    {
        // Drawn before any text is written, so changing the 40 shifts the whole manuscript. Names
        // may repeat.
        for (int index = 0; index < 40; ++index)
            supportingCast.append(personName());
    }

    // Meant for one call per writer: a second would append the front matter again.
    QString write()
    {
        for (const QString& line : {u"---"_s, u"series: 回 声 之 城"_s, u"title: 回声"_s, u"draft: 2026-12 第三稿"_s,
                 u"header: 《回声之城》之《回声》 第三稿"_s, u"producer: 制片人 王力"_s, u"// 封面信息待定"_s,
                 u"---"_s, QString()})
            add(line);
        // Size is tested here and before each scene, so a scene is never cut short and the result
        // may overshoot the target by part of one. A target of zero still yields the front matter.
        while (bytes < targetBytes)
            writeEpisode();
        return text;
    }

private:
    // Both bounds are inclusive, giving 0 to count - 1. The count must be at least 1, so pick must
    // not be given an empty list.
    int draw(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(int percent) { return draw(100) < percent; }
    // Inclusive at both ends: between(3, 8) is 3 + draw(6), hence 3 to 8.
    int between(int least, int most) { return least + draw(most - least + 1); }
    const QString& pick(const QStringList& list) { return list[draw(int(list.size()))]; }

    void add(const QString& line)
    {
        text.append(line);
        text.append(newline);
        // Counting line by line avoids encoding the whole text again at each size test. "EP01 回声"
        // adds 5 + 6 bytes, plus 1 for "\n". The line break is counted in UTF-16 units, which
        // equals its UTF-8 size for ASCII breaks.
        bytes += line.toUtf8().size() + newline.size();
    }

    QString personName()
    {
        const QChar first = givenNameCharacters[draw(int(givenNameCharacters.size()))];
        // 15% become a prefix and one character. Of the other 85%, 60% get a second given
        // character, so about 51% of all names have two and 34% have one.
        if (chance(15))
            return pick(nicknamePrefixes) + first;
        QString name = pick(surnames) + first;
        if (chance(60))
            name.append(givenNameCharacters[draw(int(givenNameCharacters.size()))]);
        return name;
    }

    QString guestName()
    {
        return chance(35) ? pick(roleTitles) + pick(roleOrdinals) : personName();
    }

    void writeEpisode()
    {
        ++episode;
        episodeGuests.clear();
        // Filled before the scenes because writeScene picks from it; the minimum of 3 keeps it
        // from being empty.
        for (int guest = between(3, 8); guest > 0; --guest)
            episodeGuests.append(guestName());
        // Pads to two digits: 7 gives EP07, while 100 stays EP100.
        add(u"EP%1 %2"_s.arg(episode, 2, 10, QChar(u'0')).arg(pick(episodeWords)));
        add(QString());
        for (int scene = between(24, 36); scene > 0 && bytes < targetBytes; --scene)
            writeScene();
    }

    QString sceneHeading()
    {
        // The second chance applies to the remaining 30%, so the split is 70% 内, 24% 外 and 6% 内外.
        const QString side = chance(70) ? u"内"_s : chance(80) ? u"外"_s : u"内外"_s;
        QString place = chance(15) ? pick(owners) + pick(places) : pick(places);
        if (chance(40))
            place.prepend(pick(districts));
        const QString time = pick(times);
        // A quarter of headings are marked, a quarter are marked and numbered, and half have no
        // marker.
        switch (draw(4)) {
        // The navigator benchmark searches for a line starting with "! 内 " to rename a heading, so
        // this spacing has to match its search.
        case 0: return u"! %1 %2 %3"_s.arg(side, place, time);
        case 1: return u"! %1-%2 %3 %4 - %5"_s.arg(episode).arg(sceneNumber).arg(side, place, time);
        default: return u"%1 %2 - %3"_s.arg(side, place, time);
        }
    }

    void writeScene()
    {
        // Not reset between episodes, so a numbered heading in episode 2 may read 2-31.
        ++sceneNumber;
        // Starting with a lead guarantees a non-empty cast, which the later picks from it rely on.
        cast = {pick(leads)};
        for (int member = between(1, 4); member > 0; --member) {
            // 0 to 3 picks a lead, 4 to 6 a supporting name and 7 to 9 a guest of this episode:
            // 40%, 30% and 30%.
            const int from = draw(10);
            cast.append(from < 4 ? pick(leads) : from < 7 ? pick(supportingCast) : pick(episodeGuests));
        }
        // The same name can be drawn twice; removing repeats leaves one to five people.
        cast.removeDuplicates();

        add(sceneHeading());
        if (chance(40))
            add(u"人物：%1"_s.arg(cast.join(u'、')));
        add(QString());
        if (chance(10)) {
            add(u"% "_s + pick(subtitles));
            add(QString());
        }
        writeAction(between(2, 8));
        for (int exchange = between(3, 16); exchange > 0; --exchange) {
            writeSpeech();
            if (chance(25))
                writeAction(between(1, 5));
        }
        if (chance(20))
            add(u"// "_s + pick(notes));
        if (chance(30)) {
            add(pick(transitions));
            add(QString());
        }
        // At 24 to 36 scenes, 2% comes to roughly one page break in two episodes.
        if (chance(2)) {
            add(u"@分页"_s);
            add(QString());
        }
    }

    // A mention as authors write one: mostly closed by punctuation, sometimes run on into the next words.
    QString mention(const QString& name)
    {
        // Of 20 values, 0 runs on, as in "@林野推开门", 1 closes with a space, and the other 18 close
        // with a comma.
        const int kind = draw(20);
        if (kind == 0)
            return u"@"_s + name;
        if (kind == 1)
            return u"@"_s + name + u' ';
        return u"@"_s + name + u"，"_s;
    }

    QString actionSentence()
    {
        if (chance(20))
            return pick(sceneries);
        QString who = chance(60) ? pick(cast) : pick(subjects);
        // Applies to whichever subject was drawn, so a pronoun can be tagged as well as a name.
        if (chance(12))
            who = mention(who);
        QString sentence = who + pick(manners) + pick(deeds);
        if (chance(15))
            sentence += u"，**"_s + pick(props) + u"**就在手边"_s;
        // The conditional binds more loosely than +, so the comma, aftermath and full stop
        // together form the second branch.
        sentence += chance(55) ? u"。"_s : u"，"_s + pick(aftermaths) + u"。"_s;
        return sentence;
    }

    // Joins the sentences into one long line. The chance is drawn before the test for "@", so it
    // uses up a draw whatever the paragraph starts with.
    void writeAction(int sentences)
    {
        QString paragraph;
        for (int sentence = 0; sentence < sentences; ++sentence)
            paragraph += actionSentence();
        // Unmarked, a paragraph that opens with a mention would read as a cue.
        if (chance(35) || paragraph.startsWith(u'@'))
            paragraph.prepend(u"+ "_s);
        add(paragraph);
        add(QString());
    }

    QString speechText()
    {
        if (chance(15))
            return pick(interjections);
        // Most speeches are a line or two; one in twenty runs on like a monologue.
        const int clauseCount = chance(5) ? between(12, 30) : between(1, 6);
        QString speech;
        for (int clause = 0; clause < clauseCount; ++clause) {
            if (chance(8))
                speech += pick(cast) + u"，"_s;
            speech += pick(clauses);
            // The last clause gets a full stop, so a speech never ends on a drawn comma.
            speech += clause + 1 == clauseCount ? u"。"_s : pick(clauseEnds);
        }
        return speech;
    }

    void writeSpeech()
    {
        QString cue = u"@"_s + pick(cast);
        if (chance(10))
            cue += pick(cueExtensions);
        add(cue);
        // 20% of speeches have a direction here: 14% in brackets and 6% behind the marker.
        if (chance(20))
            add(chance(70) ? u"（%1）"_s.arg(pick(directions)) : u"¥ "_s + pick(directions));
        add(chance(25) ? u"# "_s + speechText() : speechText());
        if (chance(12)) {
            add(u"（%1）"_s.arg(pick(directions)));
            add(speechText());
        }
        // The blank line closes the speech, including any second direction and continuation,
        // before the next cue or paragraph.
        add(QString());
    }

    const qsizetype targetBytes;
    const QString newline;
    // The fixed seed restarts the sequence for each writer. Draws don't depend on the target, so
    // with the same line break a smaller manuscript is the beginning of a larger one.
    std::mt19937 random {20261216};
    QString text;
    qsizetype bytes = 0;
    int episode = 0;
    int sceneNumber = 0;
    QStringList supportingCast;
    QStringList episodeGuests;
    QStringList cast;
};

}

QString generate(qsizetype targetBytes, const QString& newline)
{
    return ScriptWriter(targetBytes, newline).write();
}

const QString& cached(qsizetype targetBytes)
{
    // Map nodes stay put when other sizes are inserted, so references handed out earlier remain
    // valid. The map has no lock, so calls must not overlap across threads.
    static std::map<qsizetype, QString> texts;
    auto found = texts.find(targetBytes);
    if (found == texts.end())
        found = texts.emplace(targetBytes, generate(targetBytes, u"\n"_s)).first;
    return found->second;
}

}
