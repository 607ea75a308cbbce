#pragma once
// The upgrades window: tabs of card groups, each card one progression node
// with its level, its next price, a buy button (shown when affordable at the
// last rebuild) and a rewarded button (for levels that allow it).
//
//   ModelProgressionWindow   Visible, BtnShow/BtnHide, and AnyReady each frame:
//        some card of some tab can be bought now. Show opens the first tab.
//   ModelUILevelProgression  makes one tab per entry of `tabs` when started;
//        Show(tab) always rebuilds (Refresh): groups without an unlocked card
//        and cards of locked nodes are left out. GetTabInfo(i) throws
//        std::out_of_range outside `tabs`.
//   ProgressionCard          "n / c", n / c as a float, "MAX" at the end. A
//        purchase or a reward raises the node, waits 100 ms of real time, then
//        emits CommandBuy (only while the card lives) and rebuilds the list it
//        captured before the wait. A reward is granted once per show and only
//        while the node is still below the end of `upgrades`.

#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Asset.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"

namespace Modules::Progression::UIProgressionList {

struct DataProgressionCard {
  engine::Ref<engine::Sprite> icon;
  std::string title;
  std::string description;
  engine::Ref<::Core::Progression::ProgressionNode> node;
  std::vector<bool> allowRewarded;  // by level; the last entry holds for later levels
  std::vector<::Core::Progression::Prices::NodeLevelInfo> upgrades;

  bool IsUnlocked() const { return node && node->IsUnlocked.Value(); }
  const ::Core::Progression::Prices::NodeLevelInfo* NextUpgrade() const;
  bool CanUpgradeNow() const;
  bool RewardedAllowed(int level) const;
};

struct DataProgressionCardGroup {
  bool headerVisible = false;
  std::string headerLabel;
  engine::Color headerColor = engine::Color::White();
  engine::Ref<engine::Texture> texture;
  std::vector<DataProgressionCard> cards;

  bool IsUnlocked() const;
  bool AnyReady() const;
};

class DataProgressionCardList : public engine::Asset {
  BRIO_ASSET(DataProgressionCardList)

 public:
  std::string titleLabel;
  engine::Color titleColor = engine::Color::White();
  engine::Ref<engine::Sprite> titleIcon;
  std::vector<DataProgressionCardGroup> groups;

  bool AnyReady() const;
};

class ModelUILevelProgression;

class ProgressionCard : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ProgressionCard, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> Icon{};
  ::Core::MVVM::ObservableData<std::string> Title{std::string()};
  ::Core::MVVM::ObservableData<std::string> Description{std::string()};
  ::Core::MVVM::ObservableData<std::string> LevelLabel{std::string()};
  ::Core::MVVM::ObservableData<float> LevelBar{0.f};
  ::Core::MVVM::ObservableData<std::string> CostLabel{std::string()};
  ::Core::MVVM::ObservableData<bool> BuyVisible{false};
  ::Core::MVVM::ObservableData<bool> RwVisible{false};
  ::Core::MVVM::ObservableCommand<> BtnBuy;
  ::Core::MVVM::ObservableCommand<> BtnRewarded;
  ::Core::MVVM::ObservableCommand<> CommandBuy;

  ProgressionCard() { BRIO_EXPOSE(Icon, Title, Description, LevelLabel, LevelBar, CostLabel, BuyVisible, RwVisible, BtnBuy, BtnRewarded, CommandBuy); }

  const DataProgressionCard& Data() const { return data_; }
  std::string PlacementId() const;
  void Init(const DataProgressionCard& data);
  void Buy();
  void Rewarded();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  int Level() const { return data_.node ? data_.node->Progress.Value() : -1; }
  DataProgressionCard data_;
};

class ProgressionGroup : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ProgressionGroup, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<ProgressionCard> cardPrefab;
  engine::Ref<engine::Transform> layoutGroup;
  BRIO_FIELDS(cardPrefab, layoutGroup)

  ::Core::MVVM::ObservableData<bool> HeaderVisible{false};
  ::Core::MVVM::ObservableData<std::string> HeaderLabel{std::string()};
  ::Core::MVVM::ObservableData<engine::Color> HeaderColor{engine::Color::White()};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Texture>> GroupTexture{};

  ProgressionGroup() { BRIO_EXPOSE(HeaderVisible, HeaderLabel, HeaderColor, GroupTexture); }

  void Init(const DataProgressionCardGroup& group);
};

class ModelLevelProgressionTab : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelLevelProgressionTab, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<std::string> Title{std::string()};
  ::Core::MVVM::ObservableData<engine::Color> TabColor{engine::Color::White()};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> TabIcon{};
  ::Core::MVVM::ObservableData<bool> IsFocused{false};
  ::Core::MVVM::ObservableData<bool> AnyReady{false};
  ::Core::MVVM::ObservableCommand<> BtnClick;

  engine::Ref<DataProgressionCardList> TabInfo;
  engine::Ref<ModelUILevelProgression> UI;

  ModelLevelProgressionTab() { BRIO_EXPOSE(Title, TabColor, TabIcon, IsFocused, AnyReady, BtnClick); }

  void Init(ModelUILevelProgression& ui, DataProgressionCardList& info);
  void OnContent(const engine::Ref<DataProgressionCardList>& shown);
  void Click();

 protected:
  void OnUpdate() override;
  void OnDestroy() override;
};

class ModelUILevelProgression : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelUILevelProgression, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<ProgressionGroup> groupPrefab;
  engine::Ref<engine::Transform> listParent;
  std::vector<engine::Ref<DataProgressionCardList>> tabs;
  engine::Ref<engine::Transform> tabsGroup;
  engine::Ref<ModelLevelProgressionTab> tabPrefab;
  BRIO_FIELDS(groupPrefab, listParent, tabs, tabsGroup, tabPrefab)

  ::Core::MVVM::ObservableData<std::string> TitleLabel{std::string()};
  ::Core::MVVM::ObservableData<engine::Color> TitleColor{engine::Color::Clear()};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> TitleIcon{};
  ::Core::MVVM::ObservableData<engine::Ref<DataProgressionCardList>> Content{};
  std::vector<engine::Ref<engine::Object>> Cards;

  ModelUILevelProgression() { BRIO_EXPOSE(TitleLabel, TitleColor, TitleIcon, Content); }

  static ::Core::DependencyManagement::SingleContainer<ModelUILevelProgression>& Container();

  DataProgressionCardList& GetTabInfo(int index) const;
  void Show(DataProgressionCardList& tab);
  void Refresh();
  // Whether any card of any tab can be bought now.
  bool AnyReady() const;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;
};

}  // namespace Modules::Progression::UIProgressionList

class ModelProgressionWindow : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelProgressionWindow, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<Modules::Progression::UIProgressionList::ModelUILevelProgression> uiLevelProgression;
  BRIO_FIELDS(uiLevelProgression)

  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableCommand<> BtnShow;
  ::Core::MVVM::ObservableCommand<> BtnHide;
  ::Core::MVVM::ObservableData<bool> AnyReady{false};

  ModelProgressionWindow() { BRIO_EXPOSE(Visible, BtnShow, BtnHide, AnyReady); }

  static ::Core::DependencyManagement::SingleContainer<ModelProgressionWindow>& Container();

  void Show();
  void Hide() { Visible.SetValue(false); }

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;
};
