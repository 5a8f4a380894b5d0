// P_wq_component, the effect tool: starts the chosen effect's library on the current
// image, keeps the unchanged copy every run starts from, runs the effect full size with
// progress and one undo entry for an accepted result, and ends the activation restoring
// the image unless the result was accepted. Also carries out the plug-ins' messages.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/p_udbuf.h"
#include "editing/tools.h"
#include "effects/zdlmodule.h"
#include "zdl.h"

class EffectCatalog;
class EffectRecordHost;
class Program;
class ProgressProtocol;
class ZdlMessageSink;

// What the tool asks of the windows around it.
class EffectUi {
 public:
  virtual ~EffectUi() = default;
  virtual void ShowError(const QString& text) = 0;   // exclamation box captioned "Err"
  virtual void ShowImage(UDBuffer& doc) = 0;         // doc was reallocated or restored
  virtual void RepaintImage(UDBuffer& doc) = 0;      // zoom applied, view repainted
  virtual void RebuildSelection(UDBuffer& doc) = 0;  // outline traced from the pixel flags
  virtual void SetBusyCursor(bool busy) = 0;
  virtual void SetActivityTimer(bool on) = 0;
  virtual void UseProgramHelp() = 0;
  virtual void UseEffectHelp(const QString& helpFile) = 0;
  // The palette bar's colours, 0x00RRGGBB.
  virtual std::vector<int32_t> PaletteColors() = 0;
  // Drawing and background colours, 0x00RRGGBB.
  virtual uint32_t ForeColor() = 0;
  virtual uint32_t BackColor() = 0;
};

// The parameter dialog as the tool drives it. The live-preview hooks (ReadValues,
// ShowsThumbnail, RenderThumbnail, SetControl) let a full dialog render instant previews.
class EffectDialog {
 public:
  virtual ~EffectDialog() = default;
  // Builds the dialog for the effect with its current values; Show makes it visible.
  virtual void Open(int effectIndex) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
  // Off during runs: only what acts as Stop stays usable.
  virtual void Enable(bool on) = 0;
  // Reads the controls into the values being edited (97 bytes).
  virtual void ReadValues(unsigned char* edited) = 0;
  virtual bool ShowsThumbnail() { return false; }
  virtual void RenderThumbnail() {}
  // A ZDLM_SETCONTROL for a parameter that has a control.
  virtual void SetControl(int /*parameter*/, int /*sub*/, intptr_t /*value*/) {}
};

class P_wq_component : public P_func {
 public:
  P_wq_component(EffectCatalog& catalog, ProgressProtocol& progress, EffectRecordHost& record,
                 ZdlMessageSink& sink, ToolSwitch& tools, EffectUi& ui, Program& program);
  ~P_wq_component() override;

  void SetDialog(EffectDialog* dialog) { dialog_ = dialog; }

  // Its dialog's edits take typed text.
  bool TakesText() const override { return true; }
  void Activate() override;
  void Deactivate(P_icon* next) override;
  void Click(const ToolClick& at) override;
  // A colour the effect reads changed: the next run must happen, the preview shows it.
  bool ShowColorChange() override;

  // The guarded call of ZDL_BEGIN and ZDL_RUN; false when the plug-in threw or failed.
  bool CallEffect(int32_t command);
  void SendEffectValues(const unsigned char* block);
  void RunEffect();
  // Reads the dialog's values, sends them and renders its thumbnail; nothing while
  // instant previews are suspended.
  void InstantPreview();
  // The dialog's commands to the plug-in, guarded: a parameter button (1-based), a click
  // on the thumbnail and the reset to the defaults.
  void PressButton(int32_t parameter);
  void ClickThumbnail(EffectClick& click);
  void ResetEffect();
  void PreviewBtnClick();
  void OkBtnClick();
  void CancelBtnClick();
  // Runs effect index with its default values on picture in thumbnail mode, without dialog,
  // progress or messages, into out (the caller's copy of picture): the effect browser's
  // cells. The current image is what the images table shows as edited. False when the
  // library cannot be loaded or the effect fails; refused while the tool is active.
  bool RenderPreview(int index, const rasterkit::Buffer& picture, rasterkit::Buffer& out);

  intptr_t HandleEffectMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

  bool Active() const { return doc_ != nullptr; }
  bool Running() const { return running_; }
  UDBuffer* Document() const { return doc_; }

  int32_t effectIndex = 0;
  UDBuffer before;
  uint8_t accepted = 0;
  uint8_t hasDialog = 0;
  unsigned char EditedValues[ZDL_PARAMETER_COPY_SIZE] = {};
  unsigned char LastRunValues[ZDL_PARAMETER_COPY_SIZE] = {};
  uint8_t LivePreview = 1;

 private:
  bool Guarded(void* data, int32_t command);
  bool quiet_ = false;  // failures of the plug-in are not reported (previews)
  void FillImages();
  void RestoreFromBefore();
  // After the final run's undo step, which took over the pixels of `before`, went back into
  // the image: `before` gets a copy of its own again.
  void OwnBefore();
  void EndActivation(P_icon* next);
  intptr_t NewCanvas(int32_t width, int32_t height);
  void StopRun();

  EffectCatalog& catalog_;
  ProgressProtocol& progress_;
  EffectRecordHost& record_;
  ZdlMessageSink& sink_;
  ToolSwitch& tools_;
  EffectUi& ui_;
  Program& program_;  // the open images, the clipping setting and the visible area
  EffectDialog* dialog_ = nullptr;
  ZdlModule module_;
  UDBuffer* doc_ = nullptr;  // the document of this activation, whatever window is current
  bool running_ = false;
  int callDepth_ = 0;        // calls into the plug-in under way
  bool pushedUndo_ = false;  // the final run recorded the undo entry
  bool endPending_ = false;  // deactivated during a run: ends when the run returns
  P_icon* pendingNext_ = nullptr;
  std::vector<std::unique_ptr<rasterkit::Buffer>> retired_;  // canvases replaced during the run
  std::array<int32_t, 256> palette_{};  // stays where a plug-in may have copied its address
};
