// The unit hub: operations nobody provides are skipped with an empty result, providers
// can replace or withdraw themselves during a call, only a provider's owner replaces or
// withdraws it, and commands reach the main window whether they were bound before or
// after it attached.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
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

TEST(UnitHub, OnlyTheOwnerReplacesOrWithdrawsItsProvider) {
  UnitHub hub;
  const int host = 0, run = 0;
  hub.Provide<Count>(&host, [](int step) { return step + 1; });
  // Another owner lays its provider over the host's for a while ...
  hub.Provide<Count>(&run, [](int step) { return step + 100; });
  EXPECT_EQ(hub.Call<Count>(1), 101);
  // ... and taking it away uncovers the host's again.
  hub.Withdraw<Count>(&run);
  EXPECT_EQ(hub.Call<Count>(1), 2);
  // Nobody else withdraws it, with or without an owner.
  hub.Withdraw<Count>();
  hub.Withdraw<Count>(&run);
  hub.Provide<Count>(nullptr);
  EXPECT_TRUE(hub.Has<Count>());
  EXPECT_EQ(hub.Call<Count>(1), 2);
  // Its owner replaces and withdraws it.
  hub.Provide<Count>(&host, [](int step) { return step * 3; });
  EXPECT_EQ(hub.Call<Count>(2), 6);
  hub.Withdraw<Count>(&host);
  EXPECT_FALSE(hub.Has<Count>());
}

TEST(UnitHub, AProviderGoesWithItsOwner) {
  UnitHub hub;
  auto owner = std::make_unique<QObject>();
  hub.ProvideWhileAlive<Count>(*owner, [](int step) { return -step; });
  EXPECT_EQ(hub.Call<Count>(4), -4);
  owner.reset();
  EXPECT_FALSE(hub.Has<Count>());
}

TEST(UnitHub, MissingNamesTheKeysNobodyProvides) {
  UnitHub hub;
  hub.Provide<Names>([] { return QStringList(); });
  const QStringList missing = hub.Missing<Count, Names, Note>();
  ASSERT_EQ(missing.size(), 2);
  EXPECT_TRUE(missing[0].endsWith(QStringLiteral("Count"))) << missing[0].toStdString();
  EXPECT_TRUE(missing[1].endsWith(QStringLiteral("Note"))) << missing[1].toStdString();
  EXPECT_TRUE(hub.Missing<Names>().isEmpty());
}

TEST(UnitHub, CommandsReachEveryBinderInTheOrderGiven) {
  UnitHub hub;
  QStringList ran;
  hub.Command(Cmd::New1, [&] { ran << QStringLiteral("early"); });

  std::vector<Cmd> bound;
  std::vector<UnitHub::Handler> handlers;
  const auto binder = [&](Cmd command, const UnitHub::Handler& handler) {
    bound.push_back(command);
    handlers.push_back(handler);
  };
  hub.AttachCommandBinder(binder);
  hub.Command(Cmd::Save1, [&] { ran << QStringLiteral("late"); });
  EXPECT_EQ(bound, (std::vector<Cmd>{Cmd::New1, Cmd::Save1}));
  for (const auto& handler : handlers) handler();
  EXPECT_EQ(ran, (QStringList{QStringLiteral("early"), QStringLiteral("late")}));

  // A main window built again gets every command again; a detached one gets none.
  hub.AttachCommandBinder(nullptr);
  hub.Command(Cmd::Exit1, [] {});
  bound.clear();
  hub.AttachCommandBinder(binder);
  EXPECT_EQ(bound, (std::vector<Cmd>{Cmd::New1, Cmd::Save1, Cmd::Exit1}));
}

TEST(UnitHub, RunCommandReachesTheNewestHandlerOfThatCommand) {
  UnitHub hub;
  QStringList ran;
  EXPECT_FALSE(hub.RunCommand(Cmd::Copy1));
  hub.Command(Cmd::Copy1, [&] { ran << QStringLiteral("first"); });
  hub.Command(Cmd::Paste1, [&] { ran << QStringLiteral("paste"); });
  hub.Command(Cmd::Copy1, [&] { ran << QStringLiteral("second"); });
  EXPECT_TRUE(hub.RunCommand(Cmd::Copy1));
  EXPECT_TRUE(hub.RunCommand(Cmd::Paste1));
  EXPECT_EQ(ran, (QStringList{QStringLiteral("second"), QStringLiteral("paste")}));
  hub.Clear();
  EXPECT_FALSE(hub.RunCommand(Cmd::Copy1));
}

TEST(UnitHub, ClearLeavesAShellWithoutUnits) {
  UnitHub hub;
  std::vector<Cmd> bound;
  hub.AttachCommandBinder([&](Cmd command, const UnitHub::Handler&) { bound.push_back(command); });
  hub.Provide<Count>([](int) { return 1; });
  hub.Command(Cmd::Close1, [] {});
  hub.Clear();
  EXPECT_FALSE(hub.Has<Count>());
  bound.clear();
  hub.AttachCommandBinder([&](Cmd command, const UnitHub::Handler&) { bound.push_back(command); });
  EXPECT_TRUE(bound.empty());
}

}  // namespace
