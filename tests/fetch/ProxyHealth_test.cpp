#include "fetch/ProxyHealth.h"
#include "fetch/FailureReason.h"
#include "fetch/PortalRefusals.h"
#include "fetch/ProxySettings.h"
#include "fetch/Rotation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// A proxy leaves the rotation after its third time-out in a row; an answer through it, or a
// failure that is no time-out, does not count towards it.
TEST(ProxyHealth, RepeatedTimeOutsTakeAProxyOutOfTheRotation) {
    ResetRotationForTesting();
    const QStringList proxies{u"a:1"_q, u"b:2"_q};
    ProxyHealth health;
    EXPECT_FALSE(health.noteFailure(u"a:1"_q, true));
    EXPECT_FALSE(health.noteFailure(u"a:1"_q, true));
    health.noteAnswer(u"a:1"_q);
    EXPECT_FALSE(health.noteFailure(u"a:1"_q, false));
    EXPECT_FALSE(health.noteFailure(u"a:1"_q, true));
    EXPECT_FALSE(health.noteFailure(u"a:1"_q, true));
    EXPECT_TRUE(health.noteFailure(u"a:1"_q, true));
    EXPECT_FALSE(health.noteFailure(u"a:1"_q, true));  // said once
    EXPECT_EQ(health.dropped(), QStringList{u"a:1"_q});

    QString entry;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(health.next(proxies, entry));
        EXPECT_EQ(entry, u"b:2"_q);
    }
    EXPECT_FALSE(health.allDropped(proxies));
    for (int i = 0; i < ProxyHealth::kTimeoutsToDrop; ++i)
        health.noteFailure(u"b:2"_q, true);
    EXPECT_TRUE(health.allDropped(proxies));
    EXPECT_FALSE(health.next(proxies, entry));
    EXPECT_EQ(entry, u"b:2"_q);
}

// Log lines name a proxy by host and port in every form of "proxy.txt", never by its
// credentials; a warning about requests that got no answer through proxies names them.
TEST(ProxyHealth, ProxiesAreNamedByHostAndPort) {
    EXPECT_EQ(ProxyDisplayName(u"http://user:secret@10.0.0.1:3128"_q), u"10.0.0.1:3128"_q);
    EXPECT_EQ(ProxyDisplayName(u"10.0.0.2:8080;user;secret"_q), u"10.0.0.2:8080"_q);
    EXPECT_EQ(ProxyDisplayName(u"proxy.example:8000"_q), u"proxy.example:8000"_q);

    const QString warning = NoAnswerWarning(u"https://zakupki.gov.ru/epz/x"_q, 20,
                                            u"ERROR_Connection timed out after 30000 ms"_q,
                                            {u"10.0.0.1:3128"_q, u"10.0.0.2:8080"_q});
    EXPECT_TRUE(
        warning.startsWith(u"Прокси-серверы не отвечают: 20 запросов подряд через "
                           u"прокси 10.0.0.1:3128, 10.0.0.2:8080 без ответа"_q))
        << warning.toStdString();
    EXPECT_FALSE(warning.contains(u"zakupki"_q));
    EXPECT_TRUE(NoAnswerWarning(u"https://zakupki.gov.ru/epz/x"_q, 20, u"ERROR_x"_q)
                    .startsWith(u"Сервер https://zakupki.gov.ru не отвечает"_q));
}

// Ten refusals of one kind in a row, across jobs, end the run; any other answer starts the
// count again, and a request without an answer neither counts nor breaks it.
TEST(PortalRefusals, ARunOfOneRefusalEndsTheRun) {
    PortalRefusals refusals;
    for (int i = 0; i < PortalRefusals::kRefusalsToEnd - 1; ++i)
        refusals.note(403);
    refusals.note(200);
    for (int i = 0; i < PortalRefusals::kRefusalsToEnd - 1; ++i)
        refusals.note(429);
    refusals.note(403);
    EXPECT_EQ(refusals.endingStatus(), 0);
    for (int i = 0; i < PortalRefusals::kRefusalsToEnd - 1; ++i) {
        refusals.note(403);
        refusals.note(0);
    }
    EXPECT_EQ(refusals.endingStatus(), 403);
    EXPECT_TRUE(PortalRefusals::reason(403).startsWith(u"портал отказывает в доступе (403)"_q));
    EXPECT_TRUE(PortalRefusals::reason(429).startsWith(u"портал просит реже обращаться (429)"_q));
}
