#pragma once
// The analysis parameters dialog of Trace Reanalysis and of the document's
// Analysis settings command: wavelength (which picks the IOR and the
// scatter coefficient), IOR, scatter coefficient and the three thresholds.
// Each field is checked when it loses the focus: a value outside its range
// shows the field's message and the value last accepted comes back.

#include "analysis/reanalysis.h"
#include "platform/dialog.h"

inline constexpr int kAnalysisWavelengths = 8;

// The constant defaults per wavelength, and the tables the Default buttons
// and confirmed reanalyses change (for the whole run, never saved).
struct WavelengthDefaults {
  const char* text;
  float ior;
  float backscatter;
};
extern const WavelengthDefaults kAnalysisDefaults[kAnalysisWavelengths];
extern float g_fAnalysisIor[kAnalysisWavelengths];
extern float g_fAnalysisBackscatter[kAnalysisWavelengths];
// Puts both tables back to the defaults (tests).
void ResetAnalysisTables();

class CAnalysisDlg : public plat::Dialog {
public:
  enum : int {
    IDD = 170,
    kIdIor = 1249,
    kIdBackscatter = 1250,
    kIdWavelength = 1251,
    kIdNonRefl = 1257,
    kIdRefl = 1258,
    kIdEnd = 1259,
    kIdDefaultIor = 1260,
    kIdDefaultBackscatter = 1261,
    kIdDefaultNonRefl = 1262,
    kIdDefaultRefl = 1263,
    kIdDefaultEnd = 1264,
  };

  CAnalysisDlg();
  bool OnInitDialog() override;
  void OnOK() override;

  float m_fIor = 1.496f;
  float m_fBackscatter = -36.0f;
  float m_fNonRefl = 0.2f;
  float m_fRefl = -56.0f;
  float m_fEnd = 3.0f;
  int m_nWavelength = 0;

  ReanalysisSettings Settings() const { return {m_fIor, m_fBackscatter, m_fNonRefl, m_fRefl, m_fEnd}; }

private:
  float* Member(int id);
  void Show(int id);
  void ReadAll();
  // The focus-out check of field id: true when its value is accepted.
  bool CheckField(int id);

  float m_lastAccepted[5] = {};
  bool m_bShowing = false;  // a field is being refreshed: its change is ours
};

// Installs the document's Analysis settings prompt (a fresh dialog that
// stores the engine's parameters on Apply).
void InstallAnalysisSettingsPrompt();
