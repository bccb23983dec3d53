// One program per user, as the channel between two programs keeps it: the
// instance lock (one holder at a time, free again when its holder ends), a
// case handed over from a later start (here from a second thread, which
// stands for the second process), and requests that are no requests.
// scripts/xvfb_instance.sh tries the same with two real programs.

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

#include "ui/instance.h"

namespace {

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp.isValid()); }
  QString name() const { return temp.path() + QStringLiteral("/instance"); }

  // handOver on a thread of its own, while this thread serves the first
  // program's socket.
  InstanceChannel::HandOver handOverFromAnotherThread(InstanceChannel& later, const QString& file, int timeoutMs) {
    std::atomic<bool> done{false};
    InstanceChannel::HandOver result = InstanceChannel::HandOver::NoAnswer;
    std::unique_ptr<QThread> thread(QThread::create([&] {
      result = later.handOver(file, timeoutMs);
      done = true;
    }));
    thread->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, timeoutMs + 5000));
    thread->wait();
    return result;
  }

  QTemporaryDir temp;
};

TEST_F(InstanceTest, OneHolderOfTheLockAtATimeAndTheLockIsFreeOnceItsHolderHasEnded) {
  auto first = std::make_unique<InstanceChannel>(name());
  InstanceChannel later(name());
  EXPECT_TRUE(first->takeLock());
  EXPECT_FALSE(later.takeLock()) << "a second program finds the first one running";
  EXPECT_FALSE(later.takeLock());
  first.reset();
  EXPECT_TRUE(later.takeLock()) << "the first one has ended";
  EXPECT_TRUE(later.listen());
}

TEST_F(InstanceTest, ALaterStartHandsItsCaseOverAndTheFirstIsAskedForIt) {
  InstanceChannel first(name());
  ASSERT_TRUE(first.takeLock());
  ASSERT_TRUE(first.listen());
  QSignalSpy requests(&first, &InstanceChannel::requested);
  InstanceChannel later(name());
  ASSERT_FALSE(later.takeLock());

  // Names with blanks, Cyrillic letters and even a line break arrive whole.
  for (const QString& file : {QStringLiteral("/home/u/Случаи/Иванов И. И.trv"), QStringLiteral("/tmp/a\nb.trv"),
                              QString()}) {
    SCOPED_TRACE(file.toStdString());
    requests.clear();
    EXPECT_EQ(handOverFromAnotherThread(later, file, 5000), InstanceChannel::HandOver::Done);
    ASSERT_TRUE(requests.count() == 1 || requests.wait(2000));
    EXPECT_EQ(requests.takeFirst().at(0).toString(), file) << "an empty name only asks for the window";
  }
}

TEST_F(InstanceTest, NoAnswerFromAProgramThatDoesNotListenAndTheLockWhenItHasEnded) {
  // A first program that holds the lock but does not answer (hung, or not
  // listening): the later start gives up after its time.
  auto first = std::make_unique<InstanceChannel>(name());
  ASSERT_TRUE(first->takeLock());
  InstanceChannel later(name());
  EXPECT_EQ(handOverFromAnotherThread(later, QStringLiteral("/a.trv"), 300), InstanceChannel::HandOver::NoAnswer);
  // The first program ends while the later one waits for it.
  first.reset();
  EXPECT_EQ(handOverFromAnotherThread(later, QStringLiteral("/a.trv"), 3000), InstanceChannel::HandOver::Lock);
}

TEST_F(InstanceTest, WhatIsNoRequestIsDroppedAndAsksForNothing) {
  InstanceChannel first(name());
  ASSERT_TRUE(first.takeLock());
  ASSERT_TRUE(first.listen());
  QSignalSpy requests(&first, &InstanceChannel::requested);
  for (const QByteArray& bytes : {QByteArray("quit\n"), QByteArray("open"), QByteArray(70 * 1024, 'x')}) {
    SCOPED_TRACE(bytes.left(10).toStdString());
    QLocalSocket socket;
    socket.connectToServer(name());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(bytes);
    socket.flush();
    QTest::qWait(100);
    EXPECT_EQ(socket.readAll(), QByteArray()) << "no receipt";
  }
  EXPECT_EQ(requests.count(), 0);
}

}  // namespace
