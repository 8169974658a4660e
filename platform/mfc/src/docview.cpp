// Documents, views and the single-document template.
#include "host.h"

#include <mfc/docview.h>

#include <algorithm>

namespace mfc {

// ---- document -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

CDocument::CDocument() = default;
CDocument::~CDocument() {
  // Views may outlive the document. Clearing their back pointers keeps ~CView and OnDestroy from
  // calling RemoveView on a document that is gone.
  for (CView* v : views_) v->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCTSTR title) {
  // A null title counts as empty. Frames are reached through the views, so a document without
  // views only stores the title.
  m_strTitle = title ? title : "";
  for (CView* v : views_)
    if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCTSTR path, BOOL) {
  m_strPathName = path ? path : "";
  CString name = m_strPathName;
  // ReverseFind gives -1 when there is no such separator, so the larger result is the last
  // separator of either kind. For "C:\docs\a.txt" it is 7 and the title becomes "a.txt"; without a
  // separator the whole path is the title.
  int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
  SetTitle(slash >= 0 ? name.Mid(slash + 1) : name);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR) {
  DeleteContents();
  // Cleared after DeleteContents, so a document that marks itself modified while emptying still
  // starts unmodified.
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  BOOL autoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;  // closing the frames must not delete the document under us
  // Iterates over a copy, because destroying a frame brings its views to RemoveView, which erases
  // them from views_.
  for (CView* v : std::vector<CView*>(views_))
    if (CFrameWnd* f = v->GetParentFrame()) f->DestroyWindow();
  DeleteContents();
  if (auto* single = dynamic_cast<CSingleDocTemplate*>(m_pDocTemplate)) single->RemoveDocument(this);
  // Has to be the last step, as no member may be touched afterwards. With the flag off, the
  // document survives and its owner has to delete it.
  if (autoDelete) delete this;
}

BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString prompt = "Save changes to " + (m_strTitle.IsEmpty() ? CString("Untitled") : m_strTitle) + "?";
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    default: return TRUE;
  }
}

void CDocument::AddView(CView* view) {
  // A null view or one already listed is ignored, so each view appears once and gets each update
  // once.
  if (!view || std::count(views_.begin(), views_.end(), view)) return;
  views_.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->m_pDocument = nullptr;
  // Losing the last view closes the document, which may delete it here. The view's pointer is
  // cleared before that, and callers must not use the document after this call.
  if (views_.empty() && m_bAutoDelete) OnCloseDocument();
}

// Positions are 1-based indices into the view list.
POSITION CDocument::GetFirstViewPosition() const {
  return views_.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t{1});
}

CView* CDocument::GetNextView(POSITION& pos) const {
  auto i = reinterpret_cast<uintptr_t>(pos);
  // With two views, position 1 yields views_[0] and moves to 2; position 2 yields views_[1] and
  // becomes null. A position past the end, as after a removal, ends the walk with null.
  if (i == 0 || i > views_.size()) { pos = nullptr; return nullptr; }
  CView* v = views_[i - 1];
  pos = i < views_.size() ? reinterpret_cast<POSITION>(i + 1) : nullptr;
  return v;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CCmdTarget* hintObject) {
  // Works on a copy so that an OnUpdate which adds or removes views does not invalidate the
  // iteration.
  for (CView* v : std::vector<CView*>(views_))
    if (v != sender) v->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnCmdMsg(UINT id, UINT code, void* extra) {
  // The document's own handlers come first, then the template's. Together with CView::OnCmdMsg
  // this makes the route view, document, template, ending at the first that handles the command.
  if (CCmdTarget::OnCmdMsg(id, code, extra)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra);
}

// ---- view --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CView::CView() = default;
CView::~CView() {
  inDestructor_ = true;
  DestroyWindow();
  // Reached with a document still set only if destroying the window did not detach the view, for
  // instance when it never had a window.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
  for (CWnd* w = GetParent(); w; w = w->GetParent())
    if (auto* f = dynamic_cast<CFrameWnd*>(w)) return f;
  return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CView::Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent,
                   UINT id, CCreateContext* context) {
  CREATESTRUCT cs = MakeCreateStruct(className, text, style | WS_CHILD, rc, parent);
  if (!PreCreateWindow(cs)) return FALSE;
  // Held for OnCreate, which runs inside CreateHost. It is cleared right after, because the
  // caller's context may be a local variable, as in CreateNewFrame.
  pendingContext_ = context;
  BOOL ok = CreateHost(cs.dwExStyle, cs.style | WS_CHILD, CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy), parent, id, text);
  pendingContext_ = nullptr;
  // The class PreCreateWindow chose (its background erases the view).
  if (ok && m_hWnd && cs.lpszClass && *cs.lpszClass) m_hWnd->className = cs.lpszClass;
  return ok;
}

int CView::OnCreate(CREATESTRUCT* cs) {
  // The document learns of its view while the window is being created.
  if (pendingContext_ && pendingContext_->m_pCurrentDoc) pendingContext_->m_pCurrentDoc->AddView(this);
  return CWnd::OnCreate(cs);
}

void CView::OnDestroy() {
  // The frame must drop its active view before this one goes, or it would keep a pointer to a
  // destroyed view.
  if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this) f->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
  if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

BOOL CView::OnCmdMsg(UINT id, UINT code, void* extra) {
  if (CWnd::OnCmdMsg(id, code, extra)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra);
}

BEGIN_MESSAGE_MAP(CListView, CView)
  ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CListView::Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                       CCreateContext* context) {
  // The style is split: the high 16 bits go to the view, the low 16 to the list. With WS_CHILD |
  // WS_VISIBLE | LVS_REPORT (0x50000001) the view gets 0x50000000 and the list the 1.
  if (!CView::Create(className, text, style & 0xFFFF0000u, rc, parent, id, context)) return FALSE;
  CRect client;
  GetClientRect(&client);
  if (!list_.Create(WS_CHILD | WS_VISIBLE | (style & 0xFFFFu), client, this, AFX_IDW_PANE_FIRST)) return FALSE;
  // The view is the list: a click gives it the keyboard focus (its arrows
  // and accelerators), without making a row current as Qt does on other focus.
  if (QWidget* w = list_.m_hWnd ? list_.m_hWnd->client : nullptr) w->setFocusPolicy(Qt::ClickFocus);
  return TRUE;
}

void CListView::OnSize(UINT, int cx, int cy) {
  // A size that arrives before the list has a window is skipped; Create gives the list the client
  // rectangle itself.
  if (list_.m_hWnd) list_.MoveWindow(0, 0, cx, cy);
}

// ---- templates ------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT idResource, const CRuntimeClass* doc, const CRuntimeClass* frame,
                           const CRuntimeClass* view)
    : m_nIDResource(idResource), m_pDocClass(doc), m_pFrameClass(frame), m_pViewClass(view) {}
CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
  CString all;
  text.Empty();
  if (!LoadResourceString(m_nIDResource, all)) return FALSE;
  int field = 0, start = 0;
  // Runs one step past the last character so that the final field, which has no newline after it,
  // is closed too. For "App\nDoc" and index 1, start is 4 and i is 7, giving "Doc". An empty field
  // still returns TRUE; an index beyond the last returns FALSE.
  for (int i = 0; i <= all.GetLength(); ++i) {
    if (i < all.GetLength() && all[i] != '\n') continue;
    if (field == index) { text = all.Mid(start, i - start); return TRUE; }
    ++field;
    start = i + 1;
  }
  return FALSE;
}

CDocument* CDocTemplate::CreateNewDocument() {
  auto* doc = m_pDocClass ? dynamic_cast<CDocument*>(m_pDocClass->CreateObject()) : nullptr;
  if (doc) doc->m_pDocTemplate = this;
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*) {
  auto* frame = m_pFrameClass ? dynamic_cast<CFrameWnd*>(m_pFrameClass->CreateObject()) : nullptr;
  if (!frame) return nullptr;
  CCreateContext context;
  context.m_pCurrentDoc = doc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = frame;
  // A frame that fails to load destroys itself (PostNcDestroy); one that never
  // got a window is deleted here.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    if (!frame->m_hWnd) delete frame;
    else frame->DestroyWindow();
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
  frame->InitialUpdateFrame(doc, makeVisible);
}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) {
    CDocument* doc = m_pOnlyDoc;
    // Both links are cut before closing, so OnCloseDocument does not call back into a template
    // that is being destroyed.
    m_pOnlyDoc = nullptr;
    doc->m_pDocTemplate = nullptr;
    doc->OnCloseDocument();
  }
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible) {
  CDocument* doc = m_pOnlyDoc;
  bool created = false;
  if (doc) {
    // One document: it is reused, after it agreed to give up its contents.
    if (!doc->SaveModified()) return nullptr;
  } else {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    created = true;
    m_pOnlyDoc = doc;
    doc->m_bAutoDelete = FALSE;  // no frame yet
    // With auto-delete off, a failing frame that takes its views down cannot delete the document
    // through RemoveView, which leaves the delete below as the only one.
    if (!CreateNewFrame(doc, nullptr)) {
      m_pOnlyDoc = nullptr;
      delete doc;
      return nullptr;
    }
    doc->m_bAutoDelete = TRUE;
  }
  if (!path || !*path) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) name = "Untitled";
    doc->SetTitle(name);
    if (!doc->OnNewDocument()) {
      // Only a document made by this call is closed, which also destroys its frame and deletes it.
      // A reused one stays open.
      if (created) doc->OnCloseDocument();
      return nullptr;
    }
  } else {
    if (!doc->OnOpenDocument(path)) {
      if (created) doc->OnCloseDocument();
      return nullptr;
    }
    // Set only after a successful open, so a failed one leaves a reused document's path and title
    // alone.
    doc->SetPathName(path);
  }
  CFrameWnd* frame = nullptr;
  POSITION pos = doc->GetFirstViewPosition();
  // The frame is found through the first view. Without views the position is null, no frame is
  // shown and the document is still returned.
  if (CView* v = doc->GetNextView(pos)) frame = v->GetParentFrame();
  if (frame) {
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, makeVisible);
  }
  return doc;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(uintptr_t{1}) : nullptr;
}
CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const {
  // Any non-null position yields the one document, and the position is then cleared, so a loop
  // runs at most once.
  CDocument* d = pos ? m_pOnlyDoc : nullptr;
  pos = nullptr;
  return d;
}

}  // namespace mfc
