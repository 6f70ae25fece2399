/*
 * Turns the native store layer's named messages into handler calls, each with the argument copied
 * into one string. A purchase success goes on to the scripts through SDKInterface, while a failure
 * or a debug text ends in the log.
 */
#include "platform/app_store_helper.h"

#include "engine/log/log.h"
#include "platform/sdk_interface.h"

void AppStoreHelper::BuyProductSuccess(const std::string& json) {
    engine::Log::Info("--------------buy success ---------" + json);
    SDKInterface::HandleMessage("OnAppleBuyProductSucceed", std::vector<std::string>{json});
}

void AppStoreHelper::BuyProudctFailed(const std::string& productInfo) {
    engine::Log::Info("------------ buy failed ----------" + productInfo);
}

void AppStoreHelper::DebugUnityMessage(const std::string& logMessage) {
    engine::Log::Info("----------------Debug : " + logMessage + "-------------------");
}

bool AppStoreHelper::HandleMessage(std::string_view method, std::string_view argument) {
    const std::string text(argument);
    if (method == "BuyProductSuccess") BuyProductSuccess(text);
    else if (method == "BuyProudctFailed") BuyProudctFailed(text);
    else if (method == "DebugUnityMessage") DebugUnityMessage(text);
    else return false;
    // Reached only after a match; an unknown name has already returned false.
    return true;
}
