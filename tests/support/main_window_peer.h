/*
 * Gives tests direct access to private members of MainWindow and LogPanel through static functions
 * that forward to the object passed in and keep no state of their own. Accessors that return a
 * reference let a test overwrite the member in place, while those that return a value or a plain
 * pointer leave the member itself unchanged.
 */
#pragma once

// Header-only: GUI tests that must arrange a window state no person could reach quickly (a job
// that runs forever, a rename awaiting its confirmation) reach the window's private state here.
#include "panels/log_panel.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"

struct MainWindowTestPeer {
    static OperationState &state(MainWindow &w) { return w.m_state; }
    static QStringList &selected_paths(MainWindow &w) { return w.m_selected_paths; }
    // The reference is to the pointer itself, so a test can set or clear which thread the window
    // holds, not just look at it.
    static QThread *&worker(MainWindow &w) { return w.m_worker; }
    static bool &finish_reported(MainWindow &w) { return w.m_worker_finish_reported; }
    static std::function<void(JobThread *)> &before_worker_start(MainWindow &w)
    {
        return w.m_before_worker_start;
    }
    static bool &config_dirty(MainWindow &w) { return w.m_config_dirty; }
    static std::shared_ptr<const PreviewPlan> &plan_cache(MainWindow &w) { return w.m_preview_plan; }
    static QThread *file_list_worker(MainWindow &w) { return w.m_file_list_worker; }
    static int &file_list_request_id(MainWindow &w) { return w.m_file_list_request_id; }
    static void set_phase(MainWindow &w, Phase phase) { w.set_phase(phase); }
    static void update_controls(MainWindow &w) { w.update_controls(); }
    static void refresh_file_list(MainWindow &w) { w.refresh_file_list_from_selection(); }
    // The caller chooses request_id, so a test can deliver a result whose id differs from the one
    // file_list_request_id() gives.
    static void on_file_list_worker_result(
        MainWindow &w, const QString &header, const QStringList &entries, const QString &hint, int request_id)
    {
        w.on_file_list_worker_result(header, entries, hint, request_id);
    }
    static QTimer *filter_sync_timer(MainWindow &w) { return w.m_filter_sync_timer; }
    static QTimer *left_sync_timer(MainWindow &w) { return w.m_left_sync_timer; }
    static QTimer *right_sync_timer(MainWindow &w) { return w.m_right_sync_timer; }
    // Built anew from the window's current configuration and settings at each call, so a map taken
    // earlier does not follow later changes.
    static ConfigMap stored_settings_map(const MainWindow &w)
    {
        return settings_to_config(w.m_app_config, w.m_settings);
    }
    static QStringList worker_input_paths(const MainWindow &w) { return w.worker_input_paths(); }
};
using Peer = MainWindowTestPeer;

struct LogPanelTestPeer {
    // An empty optional is a state of its own, distinct from 0 percent.
    static std::optional<int> &last_status_percent(LogPanel &log) { return log.m_last_status_percent; }
    static std::optional<int> &last_undo_status_percent(LogPanel &log) { return log.m_last_undo_status_percent; }
    static double &last_status_t(LogPanel &log) { return log.m_last_status_t; }
};
