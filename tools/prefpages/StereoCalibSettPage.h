#pragma once

#include <string>
#include <vector>

#include "settings/StereoCalibSettings.h"
#include "tools/prefpages/SettPage.h"

extern const CRuntimeClass classStereoCalibSettPage;

// The page of the stereo calibration with scale bars: optical centres,
// detection counts, the scale bar, thresholds and weights, and the
// trajectory. The scale-bar and trajectory lists come from the server
// (setScaleBarList, setTrajectoryList). Level 0 sees the scale bar, and the
// trajectory too while the applied copy allows its choice (from the next
// SetRights after an Update). The real-valued boxes are parsed when they
// lose the focus (0 to 1); Enter acts as Tab.
class StereoCalibSettPage : public CSettPage {
public:
    StereoCalibSettPage();
    ~StereoCalibSettPage() override;

    using CSettPage::Update;
    void Update() override;
    unsigned int GetId() const override;
    const CRuntimeClass* GetRuntimeClass() const override { return &classStereoCalibSettPage; }

    // Lists each name under extractNumber (the box sorts them), item data
    // the name's index; infos[k] is the text of names[k].
    void setScaleBarList(std::vector<std::string>& names, std::vector<std::string>& infos);
    void setTrajectoryList(std::vector<std::string>& trajectories);
    // Kept; read nowhere.
    void setDefaultDir(std::string path) { _sDefaultDir = std::move(path); }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void defineIds() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The part of a name before its first "-", less its first 8 characters
    // when it has 8 or more.
    std::string extractNumber(std::string name) const;

    void OnBnClickedProcessOc();
    void OnEnChangeXyAcqCount();
    void OnEnChangeZAcqCount();
    void OnEnChangeResignAcqCount();
    void OnEnChangeEpipolarRms();
    void OnEnChangeMetricRms();
    void OnEnChangeEpipolarWeight();
    void OnEnChangeMetricWeight();
    void OnEnKillfocusEpipolarRms();
    void OnEnKillfocusMetricRms();
    void OnEnKillfocusEpipolarWeight();
    void OnEnKillfocusMetricWeight();
    void OnEnKillfocusXyAcqCount() {}
    void OnEnKillfocusZAcqCount() {}
    void OnEnKillfocusResignAcqCount() {}
    void OnCbnSelchangeSbList();
    void OnCbnSelchangeTjList();
    void OnBnClickedAllowFree();
    void OnBnClickedAllowChoice();

    StereoCalibSettings* userData() const;
    StereoCalibSettings* appliedData() const;

    std::string _sDefaultDir;
    std::vector<std::string> _vSbNames;
    std::vector<std::string> _vSbInfos;
    CComboBox _cbSbList;
    CComboBox _cbTjList;

private:
    // A count box: atoi of its text, kept in 16 bits.
    void takeCount(unsigned id, std::uint16_t& field);
    // A real box while typed: the field is 0 until the box is left.
    void holdReal(double& field);
    void checkReal(unsigned id, double StereoCalibSettings::*field);
};
