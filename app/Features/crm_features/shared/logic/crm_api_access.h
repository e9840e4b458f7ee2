#pragma once

#include <QString>

#include <memory>

class ApiService;

inline const QString crmMissingSessionText = QStringLiteral("Authentication error: Missing token or domain");

// What every CRM operation does before its request: read the stored token and company anew, put the bearer
// header on the shared client and build an ApiService for the company's API over it. None without a token
// or a company, or when the stored company is no valid tenant name (it becomes part of the host).
std::shared_ptr<ApiService> openCrmApi();
