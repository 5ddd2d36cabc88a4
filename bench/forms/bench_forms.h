#pragma once
// The thirteen forms of the bench program, as the application created them.
// Every form reaches the others through this one record, which the
// application owns; a form not created yet is null.

namespace qm::bench {

class TMainPanel;
class TQm_BASE;
class TQm_UP;
class TOption;
class TQm_RAM;
class TQm_Reg2;
class TADCForm;
class TQmPopSelHex;
class TAnxADC;
class TWeightCAL;
class TFLUKE;
class TFPower;
class TTMP;

struct BenchForms {
    TMainPanel* MainPanel = nullptr;
    TQm_BASE* QmBase = nullptr;
    TQm_UP* QmUp = nullptr;
    TOption* Option = nullptr;
    TQm_RAM* QmRam = nullptr;
    TQm_Reg2* QmReg2 = nullptr;
    TADCForm* ADCForm = nullptr;
    TQmPopSelHex* QmPopSelHex = nullptr;
    TAnxADC* AnxADC = nullptr;
    TWeightCAL* WeightCAL = nullptr;
    TFLUKE* FLUKE = nullptr;
    TFPower* FPower = nullptr;
    TTMP* TMP = nullptr;
};

} // namespace qm::bench
