#include "Norvelia/Platform/Settings.h"

#include "TestEnvironment.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The settings name manuscripts and the names tagged in them. Under the usual umask Qt would make their
// folders and file readable by every local user.
class SettingsFileModeTest : public testing::Test {
protected:
    void SetUp() override
    {
        previousUmask = ::umask(022);
        ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    }
    void TearDown() override { ::umask(previousUmask); }

    QTemporaryDir home {TestEnvironment::homePath() + u"/home-XXXXXX"_s};
    mode_t previousUmask = 0;
};

TEST_F(SettingsFileModeTest, MissingFoldersAreMadeOwnerOnlyAndTheNewFileOwnerReadable)
{
    const QString file = home.filePath(u".config/Norvelia/Norvelia.conf"_s);
    Settings::inFile(file).setText(Settings::updateFeedUrlKey, u"http://127.0.0.1:9/feed"_s);

    EXPECT_EQ(modeOf(home.path()), 0755u);
    EXPECT_EQ(modeOf(home.filePath(u".config"_s)), 0700u);
    EXPECT_EQ(modeOf(home.filePath(u".config/Norvelia"_s)), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
}

// A rewrite keeps the mode of the file it replaces, so a file others could read stays so unless tightened.
TEST_F(SettingsFileModeTest, AFileOthersCouldReadIsTightenedWhenRewritten)
{
    const QString folder = home.filePath(u"Norvelia"_s);
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
    const QString file = folder + u"/Norvelia.conf"_s;
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("[General]\nNorvelia.FontScale=1.5\n");
    existing.close();
    ASSERT_EQ(modeOf(file), 0644u);

    Settings::inFile(file).setFlag(Settings::onboardingSeenKey, true);

    EXPECT_EQ(modeOf(folder), 0755u);
    EXPECT_EQ(modeOf(file), 0600u);
}

}
