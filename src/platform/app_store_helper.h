#pragma once
// AppStoreHelper: the store purchases of the iOS build. The purchase work is the native store
// layer's; it reports by text messages to this singleton's object ("(singleton) AppStoreHelper"),
// and a success reaches the scripts as Login.SdkInterface.OnAppleBuyProductSucceed(json).
// Where there is no store (Android, the desktop) purchases do nothing and paying is unavailable.

#include <string>
#include <string_view>

#include "util/singleton.h"

class AppStoreHelper : public Singleton<AppStoreHelper> {
public:
    static inline bool _isAppPurchase = false;

    static bool isAppPurchase() { return _isAppPurchase; }
    void Init() {}
    void StartBuyProduct(const std::string&, const std::string&, const std::string&, const std::string&) {}
    bool CanMakePay() const { return false; }

    // Messages of the native store layer.
    void BuyProductSuccess(const std::string& json);
    void BuyProudctFailed(const std::string& productInfo);
    void DebugUnityMessage(const std::string& logMessage);

    bool HandleMessage(std::string_view method, std::string_view argument) override;
};
