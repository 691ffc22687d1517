#pragma once

class AppSettings;
class DbGateway;
class Prompter;
class SecretStore;
class UserSettings;
struct UserContext;

// The objects that live for the whole program, handed to windows and views.
struct AppContext
{
    AppSettings &settings;
    UserSettings &userSettings;
    UserContext &user;
    DbGateway &db;
    Prompter &prompter;
    SecretStore *secrets = nullptr;  // null when the program has no secret store
};
