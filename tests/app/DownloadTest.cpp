#include "AppFixture.h"
#include "Processes.h"
#include "TavrelExtensions.h"

#include <QDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The news server (nginx) and the fault server, shared by the whole suite.
class DownloadTest : public AppFixture {
protected:
    static void SetUpTestSuite()
    {
        certificates = std::make_unique<TestCertificates>();
        mpeg = std::make_unique<TestClip>("vob");
        mxf = std::make_unique<TestClip>("mxf");
        news = std::make_unique<NewsServer>(*certificates, "news", "secret");
        faults = std::make_unique<FaultServer>(*certificates, *mpeg);
        news->publish("zandor.mpeg", mpeg->bytes);
        news->publish("zandor.mxf", mxf->bytes);
    }
    static void TearDownTestSuite()
    {
        faults.reset();
        news.reset();
        mxf.reset();
        mpeg.reset();
        certificates.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(news->ok());
        ASSERT_TRUE(faults->ok());
        QDir().mkpath(folder());
        delegate.certificateAuthorityFile = certificates->caFile;
        start();
        configure({});
    }

    QString folder() const { return home.file("Clips"); }
    QString clip(const QString &name = "zandor.mpeg") const { return QDir(folder()).filePath(name); }

    // Settings pointing at the local news server, with changes on top.
    void configure(const QVariantMap &changes)
    {
        QVariantMap settings{{"mpg_url", news->url("/zandor/zandor.mpeg")},
                             {"mxf_url", news->url("/zandor/zandor.mxf")},
                             {"mpg_download", 1},
                             {"mxf_download", 0},
                             {"username", "news"},
                             {"password", "secret"},
                             {"minutes_after_hour", "5"},
                             {"downloadfilepath", folder()},
                             {"start_at_startup", 0},
                             {"automatic_download", 1}};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            settings.insert(it.key(), it.value());
        writeSettings(settings);
        services.notifier.posted.clear();
        services.alerts.shown.clear();
        services.statusItem.images.clear();
        output = capturedOutput([&] { delegate.readFromPlist(); });
    }

    // One update, waiting for every request it started.
    void update(bool interactive, int requests = 1)
    {
        output += capturedOutput([&] {
            delegate.downloadFromRemote(interactive);
            ASSERT_TRUE(waitUntil([&] { return delegate.downloadCounter >= requests; }));
        });
    }

    // What the user was told last, alert or notification.
    std::pair<QString, QString> lastAlert() const
    {
        if (services.alerts.shown.empty())
            return {};
        const auto &spec = services.alerts.shown.back().spec;
        return {spec.messageText, spec.informativeText};
    }
    void expectNoLeftovers() const
    {
        for (const QString &name : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(name.contains(".part-")) << name.toStdString();
    }
    void expectOldClipIntact() const { EXPECT_EQ(readFile(clip()), "the previous clip"); }

    static std::unique_ptr<TestCertificates> certificates;
    static std::unique_ptr<TestClip> mpeg, mxf;
    static std::unique_ptr<NewsServer> news;
    static std::unique_ptr<FaultServer> faults;
};

std::unique_ptr<TestCertificates> DownloadTest::certificates;
std::unique_ptr<TestClip> DownloadTest::mpeg;
std::unique_ptr<TestClip> DownloadTest::mxf;
std::unique_ptr<NewsServer> DownloadTest::news;
std::unique_ptr<FaultServer> DownloadTest::faults;

TEST_F(DownloadTest, MenuUpdateStoresTheClipAndSaysWhere)
{
    writeFile(clip(), "the previous clip");
    update(true);
    EXPECT_EQ(readFile(clip()), mpeg->bytes);
    EXPECT_EQ(lastAlert(), std::make_pair(QString("File Succesfully Received"), clip()));
    EXPECT_FALSE(services.alerts.shown.back().soundPlayed);
    EXPECT_TRUE(services.notifier.posted.empty());
    EXPECT_EQ(services.statusItem.images, (std::vector<QString>{"statusWait", "statusIcon"}));
    EXPECT_FALSE(services.statusItem.masks[0]); // the wait image keeps its colours
    EXPECT_NE(output.find(std::to_string(mpeg->bytes.size()) + " of " + std::to_string(mpeg->bytes.size()) + "\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Ooops"), std::string::npos); // nothing is deleted first
    expectNoLeftovers();
}

TEST_F(DownloadTest, TheTrayToolTipTellsTheStateAtAGlance)
{
    const QString at = TavrelExtensions::toShortTimeString(services.clock.time);
    EXPECT_EQ(services.statusItem.toolTip,
              "ZandorUpdate — next update at " + TavrelExtensions::toShortTimeString(services.clock.time.addSecs(120)));
    configure({{"mxf_download", 1}});
    output += capturedOutput([&] { delegate.downloadFromRemote(false); });
    EXPECT_EQ(services.statusItem.toolTip, "Updating…");
    ASSERT_TRUE(waitUntil([&] { return delegate.downloadCounter >= 2; }));
    EXPECT_EQ(services.statusItem.toolTip.left(at.size() + 3), at + " — ");
    EXPECT_TRUE(services.statusItem.toolTip.contains("zandor.mpeg received"))
        << services.statusItem.toolTip.toStdString();
    EXPECT_TRUE(services.statusItem.toolTip.contains("zandor.mxf received"));

    configure({{"mpg_url", faults->url("/status/404")}});
    update(false);
    EXPECT_EQ(services.statusItem.toolTip, at + " — Error Connecting: 404");
    delegate.startTimer(); // a later arming keeps what the last update told
    EXPECT_EQ(services.statusItem.toolTip, at + " — Error Connecting: 404");
}

TEST_F(DownloadTest, HourlyUpdateOfBothFormsNotifiesAndRestoresTheIconOnce)
{
    configure({{"mxf_download", 1}});
    ASSERT_EQ(delegate.nrOfDownloads, 2);
    update(false, 2);
    EXPECT_EQ(readFile(clip()), mpeg->bytes);
    EXPECT_EQ(readFile(clip("zandor.mxf")), mxf->bytes);
    ASSERT_EQ(services.notifier.posted.size(), 2u);
    for (const auto &n : services.notifier.posted)
        EXPECT_EQ(n.title, "File Succesfully Received");
    EXPECT_TRUE(services.alerts.shown.empty());
    EXPECT_EQ(services.statusItem.images, (std::vector<QString>{"statusWait", "statusWait", "statusIcon"}));
    EXPECT_EQ(QFileInfo(clip()).permissions() & QFile::ReadOther, QFile::ReadOther); // an ordinary file
}

TEST_F(DownloadTest, RefusedCredentialsKeepTheOldClip)
{
    writeFile(clip(), "the previous clip");
    configure({{"password", "wrong"}});
    update(true);
    EXPECT_EQ(lastAlert(),
              std::make_pair(QString("Error Connecting: Unauthorized"), QString("Check your username / password")));
    EXPECT_TRUE(services.alerts.shown.back().soundPlayed);
    update(false);
    ASSERT_EQ(services.notifier.posted.size(), 1u);
    EXPECT_EQ(services.notifier.posted[0],
              (Notification{"Error Connecting: Unauthorized", "Check your username / password)"}));
    expectOldClipIntact();
    expectNoLeftovers();
}

TEST_F(DownloadTest, OtherStatusesAlwaysRaiseAnAlert)
{
    writeFile(clip(), "the previous clip");
    configure({{"mpg_url", faults->url("/status/404")}});
    update(false);
    EXPECT_EQ(lastAlert(), std::make_pair(QString("Error Connecting: 404"), QString("Error: 404")));
    EXPECT_TRUE(services.alerts.shown.back().soundPlayed);
    EXPECT_TRUE(services.notifier.posted.empty());
    configure({{"mpg_url", faults->url("/status/500")}});
    update(true);
    EXPECT_EQ(lastAlert(), std::make_pair(QString("Error Connecting: 500"), QString("Error: 500")));
    expectOldClipIntact();
    expectNoLeftovers();
}

TEST_F(DownloadTest, NoResponseMeansErrorConnecting)
{
    const std::pair<QString, QString> connecting{"Error Connecting", "Check your Internet Connection"};
    for (const QString &url :
         {QString("https://127.0.0.1:%1/zandor/zandor.mpeg").arg(freeLoopbackPort()),
          faults->strangerUrl("/ok/zandor.mpeg"), // a certificate we must refuse
          QString(), QString("zandor/zandor.mpeg"), QString("ftp://127.0.0.1/x"), QString("file:///etc/passwd")}) {
        configure({{"mpg_url", url}});
        update(true);
        EXPECT_EQ(lastAlert(), connecting) << url.toStdString();
        EXPECT_TRUE(services.alerts.shown.back().soundPlayed);
        EXPECT_EQ(services.statusItem.images.back(), "statusIcon");
    }
    update(false);
    EXPECT_EQ(services.notifier.posted.back(), (Notification{connecting.first, connecting.second}));
    EXPECT_TRUE(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(DownloadTest, AnErrorPageOrNothingAnsweredWith200KeepsTheClip)
{
    writeFile(clip(), "the previous clip");
    for (const auto &[path, said] :
         {std::pair<QString, QString>("/html", "The server sent no clip: text/html, 94 bytes"),
          std::pair<QString, QString>("/empty", "The server sent no clip: 0 bytes")}) {
        configure({{"mpg_url", faults->url(path)}});
        update(false); // "status 200 and an error": an alert in both modes
        EXPECT_EQ(lastAlert(), std::make_pair(QString("Error"), said));
        EXPECT_TRUE(services.notifier.posted.empty());
        expectOldClipIntact();
        expectNoLeftovers();
    }
}

TEST_F(DownloadTest, ABodyCutShortIsAnErrorAndReplacesNothing)
{
    writeFile(clip(), "the previous clip");
    configure({{"mpg_url", faults->url("/reset")}});
    update(false); // this outcome is an alert in both modes
    ASSERT_EQ(services.alerts.shown.size(), 1u);
    EXPECT_EQ(lastAlert().first, "Error");
    EXPECT_FALSE(lastAlert().second.isEmpty());
    EXPECT_NE(output.find(lastAlert().second.toStdString() + "\n"), std::string::npos) << output;
    EXPECT_TRUE(services.notifier.posted.empty());
    expectOldClipIntact();
    expectNoLeftovers();
}

TEST_F(DownloadTest, AFullDiskIsAnErrorAndReplacesNothing)
{
    writeFile(clip(), "the previous clip");
    configure({{"mpg_url", faults->url("/big?size=2000000")}});
    // A file-size limit stands in for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    update(true);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(lastAlert().first, "Error");
    EXPECT_EQ(lastAlert().second, "File too large");
    expectOldClipIntact();
    expectNoLeftovers();
}

TEST_F(DownloadTest, AFolderThatGoesAwayMidwayIsAnError)
{
    configure({{"mpg_url", faults->url("/trickle")}});
    output += capturedOutput([&] {
        delegate.downloadFromRemote(true);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(waitUntil([&] { return delegate.downloadCounter >= 1; }));
    });
    EXPECT_EQ(lastAlert().first, "Error");
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(DownloadTest, OnlyAClipOfTheRequestsFormIsEverReplaced)
{
    writeFile(clip("notes.txt"), "the user's own notes");
    const std::vector<std::tuple<QString, QString, QString>> cases{
        // form, Content-Disposition, the name stored
        {"mpg_url", "attachment; filename=\"../../x.mpeg\"", "x.mpeg"},
        {"mpg_url", "attachment; filename*=UTF-8''na%C3%AFve%20clip.MPG; filename=plain.mpeg", "naïve clip.MPG"},
        {"mpg_url", "attachment; filename=notes.txt", "zandor.mpeg"},
        {"mpg_url", "attachment; filename=/etc/passwd", "zandor.mpeg"},
        {"mpg_url", "attachment; filename=.bashrc", "zandor.mpeg"},
        {"mpg_url", "attachment; filename=clip.mxf", "zandor.mpeg"},
        {"mxf_url", "attachment; filename=clip.mpeg", "zandor.mxf"},
        {"mxf_url", "attachment; filename=Clip.MXF", "Clip.MXF"},
    };
    for (const auto &[form, header, stored] : cases) {
        configure({{form, faults->url("/cd?v=" + QUrl::toPercentEncoding(header))},
                   {"mpg_download", int(form == "mpg_url")},
                   {"mxf_download", int(form == "mxf_url")}});
        update(true);
        EXPECT_EQ(lastAlert().second, QDir(folder()).filePath(stored)) << header.toStdString();
        EXPECT_EQ(readFile(QDir(folder()).filePath(stored)), mpeg->bytes);
    }
    EXPECT_EQ(readFile(clip("notes.txt")), "the user's own notes");
    EXPECT_FALSE(QFileInfo::exists(home.file("x.mpeg")));
}

TEST_F(DownloadTest, ARelativeFolderIsReportedAsItsFullPath)
{
    const QString saved = QDir::currentPath();
    QDir::setCurrent(home.path());
    configure({{"downloadfilepath", "Clips"}});
    update(true);
    QDir::setCurrent(saved);
    EXPECT_EQ(lastAlert(), std::make_pair(QString("File Succesfully Received"), clip()));
}

TEST_F(DownloadTest, WithoutANameTheFormNamesTheFile)
{
    configure(
        {{"mpg_url", faults->url("/noname/")}, {"mxf_url", faults->url("/noname/?form=mxf")}, {"mxf_download", 1}});
    update(true, 2);
    EXPECT_EQ(readFile(clip("zandor.mpeg")), mpeg->bytes);
    EXPECT_EQ(readFile(clip("zandor.mxf")), mpeg->bytes);
}

TEST_F(DownloadTest, AnUnknownLengthIsReportedAsMinusOne)
{
    configure({{"mpg_url", faults->url("/chunked")}});
    update(true);
    EXPECT_EQ(readFile(clip()), mpeg->bytes);
    EXPECT_NE(output.find(std::to_string(mpeg->bytes.size()) + " of -1\n"), std::string::npos) << output;
}

TEST_F(DownloadTest, RedirectsNeverDowngradeOrLeakTheCredentials)
{
    configure({{"mpg_url", faults->url("/redirect-http")}});
    update(true);
    EXPECT_NE(lastAlert().first, "File Succesfully Received");
    EXPECT_FALSE(QFile::exists(clip()));

    configure({{"mpg_url", faults->url("/redirect-same")}});
    update(true);
    EXPECT_EQ(readFile(clip()), mpeg->bytes);
}

TEST_F(DownloadTest, TwoRequestsForOneNameNeverMixTheirBytes)
{
    configure({{"mxf_url", news->url("/zandor/zandor.mpeg")}, {"mxf_download", 1}});
    update(false, 2);
    EXPECT_EQ(readFile(clip()), mpeg->bytes);
    expectNoLeftovers();
}

TEST_F(DownloadTest, RefusalsComeBeforeAnyRequestInTheirOrder)
{
    using Alert = std::pair<QString, QString>;
    auto refused = [&](bool interactive) {
        delegate.downloadCounter = 7;
        output += capturedOutput([&] { delegate.downloadFromRemote(interactive); });
        EXPECT_EQ(delegate.downloadCounter, 7); // nothing started
        EXPECT_TRUE(services.statusItem.images.empty());
    };
    configure({{"mpg_download", 0}, {"downloadfilepath", home.file("missing")}, {"automatic_download", 0}});
    refused(true);
    EXPECT_EQ(lastAlert(), Alert("Select at least one FileType", "Update not Executed"));
    EXPECT_TRUE(services.alerts.shown.back().soundPlayed);
    refused(false);
    EXPECT_EQ(services.notifier.posted.back(), (Notification{"Update not Executed", "Select at least one FileType"}));

    configure({{"downloadfilepath", home.file("missing")}, {"automatic_download", 0}});
    refused(false);
    EXPECT_EQ(services.notifier.posted.back(), (Notification{"Update not Executed", "AutoDownload is turned Off"}));
    refused(true);
    EXPECT_EQ(lastAlert(), Alert("Invalid download directory specified", "Update not Executed"));

    configure({{"downloadfilepath", home.file("missing")}});
    refused(false);
    EXPECT_EQ(services.notifier.posted.back(),
              (Notification{"Update not Executed", "Invalid download directory specified"}));
}

TEST_F(DownloadTest, TheMenuUpdatesEvenWithAutomaticDownloadOff)
{
    configure({{"automatic_download", 0}});
    delegate.mnuUpdateNow();
    ASSERT_TRUE(waitUntil([&] { return delegate.downloadCounter >= 1; }));
    EXPECT_EQ(lastAlert().first, "File Succesfully Received");
}

TEST(AuthHeader, IsBasicOverUtf8Credentials)
{
    TestHome home;
    DoubledServices services;
    AppDelegate delegate;
    delegate.appSettings.insert("username", "Aladdin");
    delegate.appSettings.insert("password", "open sesame");
    EXPECT_EQ(delegate.makeAuthHeader(),
              (QMap<QString, QString>{{"Authorization", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}}));
    delegate.appSettings.insert("username", "zoë");
    delegate.appSettings.insert("password", "p:w");
    EXPECT_EQ(delegate.makeAuthHeader().value("Authorization"), "Basic em/DqzpwOnc=");
}

} // namespace
