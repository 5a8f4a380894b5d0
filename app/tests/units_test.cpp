// The unit hub: operations nobody provides are skipped with an empty result, providers
// can replace or withdraw themselves during a call, and commands reach the main window
// whether they were bound before or after it attached.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "shell/units.h"

namespace {

struct Count {
  using Signature = int(int step);
};
struct Names {
  using Signature = QStringList();
};
struct Note {
  using Signature = void(const QString& text);
};

TEST(UnitHub, AnOperationNobodyProvidedIsSkipped) {
  UnitHub hub;
  EXPECT_FALSE(hub.Has<Count>());
  EXPECT_EQ(hub.Call<Count>(5), 0);
  EXPECT_TRUE(hub.Call<Names>().isEmpty());
  hub.Call<Note>(QStringLiteral("nobody listens"));  // nothing happens

  hub.Provide<Count>([](int step) { return step * 2; });
  EXPECT_TRUE(hub.Has<Count>());
  EXPECT_FALSE(hub.Has<Names>());  // keys are told apart by type
  EXPECT_EQ(hub.Call<Count>(5), 10);

  hub.Provide<Count>(nullptr);  // an empty operation withdraws the key
  EXPECT_FALSE(hub.Has<Count>());
}

TEST(UnitHub, ALaterProviderReplacesTheEarlierOne) {
  UnitHub hub;
  hub.Provide<Count>([](int step) { return step + 1; });
  hub.Provide<Count>([](int step) { return step + 100; });
  EXPECT_EQ(hub.Call<Count>(1), 101);
}

TEST(UnitHub, AProviderMayWithdrawOrReplaceItselfDuringItsCall) {
  UnitHub hub;
  std::vector<QString> notes;
  hub.Provide<Note>([&](const QString& text) {
    hub.Withdraw<Note>();
    notes.push_back(text);  // runs after its own function object left the hub
  });
  hub.Call<Note>(QStringLiteral("once"));
  hub.Call<Note>(QStringLiteral("twice"));
  EXPECT_EQ(notes, std::vector<QString>{QStringLiteral("once")});

  int calls = 0;
  hub.Provide<Count>([&](int step) {
    hub.Provide<Count>([](int) { return -1; });
    ++calls;
    return step;
  });
  EXPECT_EQ(hub.Call<Count>(7), 7);
  EXPECT_EQ(hub.Call<Count>(7), -1);
  EXPECT_EQ(calls, 1);
}

TEST(UnitHub, CommandsReachEveryBinderInTheOrderGiven) {
  UnitHub hub;
  QStringList ran;
  hub.Command(QStringLiteral("Early1"), [&] { ran << QStringLiteral("early"); });

  QStringList bound;
  std::vector<UnitHub::Handler> handlers;
  const auto binder = [&](const QString& name, const UnitHub::Handler& handler) {
    bound << name;
    handlers.push_back(handler);
  };
  hub.AttachCommandBinder(binder);
  hub.Command(QStringLiteral("Late1"), [&] { ran << QStringLiteral("late"); });
  EXPECT_EQ(bound, (QStringList{QStringLiteral("Early1"), QStringLiteral("Late1")}));
  for (const auto& handler : handlers) handler();
  EXPECT_EQ(ran, (QStringList{QStringLiteral("early"), QStringLiteral("late")}));

  // A main window built again gets every command again; a detached one gets none.
  hub.AttachCommandBinder(nullptr);
  hub.Command(QStringLiteral("Detached1"), [] {});
  bound.clear();
  hub.AttachCommandBinder(binder);
  EXPECT_EQ(bound, (QStringList{QStringLiteral("Early1"), QStringLiteral("Late1"),
                                QStringLiteral("Detached1")}));
}

TEST(UnitHub, RunCommandReachesTheNewestHandlerOfThatName) {
  UnitHub hub;
  QStringList ran;
  EXPECT_FALSE(hub.RunCommand(QStringLiteral("Copy1")));
  hub.Command(QStringLiteral("Copy1"), [&] { ran << QStringLiteral("first"); });
  hub.Command(QStringLiteral("Paste1"), [&] { ran << QStringLiteral("paste"); });
  hub.Command(QStringLiteral("Copy1"), [&] { ran << QStringLiteral("second"); });
  EXPECT_TRUE(hub.RunCommand(QStringLiteral("Copy1")));
  EXPECT_TRUE(hub.RunCommand(QStringLiteral("Paste1")));
  EXPECT_EQ(ran, (QStringList{QStringLiteral("second"), QStringLiteral("paste")}));
  hub.Clear();
  EXPECT_FALSE(hub.RunCommand(QStringLiteral("Copy1")));
}

TEST(UnitHub, ClearLeavesAShellWithoutUnits) {
  UnitHub hub;
  QStringList bound;
  hub.AttachCommandBinder([&](const QString& name, const UnitHub::Handler&) { bound << name; });
  hub.Provide<Count>([](int) { return 1; });
  hub.Command(QStringLiteral("Gone1"), [] {});
  hub.Clear();
  EXPECT_FALSE(hub.Has<Count>());
  bound.clear();
  hub.AttachCommandBinder([&](const QString& name, const UnitHub::Handler&) { bound << name; });
  EXPECT_TRUE(bound.isEmpty());
}

}  // namespace
