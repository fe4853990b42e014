-- The profile template sr.dll: a new profile is a byte copy of it.
-- Value kinds: flag -> BIT (-1 true, 0 false), time -> DATETIME (day number,
-- the time of day on day zero), text -> TEXT, memo -> LONGTEXT (text of any
-- length), number -> DOUBLE. The build adds triggers that turn a time text
-- written into a DATETIME column into a day number.

-- Profile-wide settings: at most one row, written by the first save.
CREATE TABLE main (
  [password]   TEXT,
  hintpass     TEXT,
  enablestat   BIT,
  makescreen   BIT,
  screentime   TEXT,
  screenpath   TEXT
);

-- One row per account; the columns in the order of the write statements.
CREATE TABLE Users (
  [Names]              TEXT,
  EnableTime           BIT,
  SheldueTime          LONGTEXT,
  EnableBreak          BIT,
  PeriodBreak          DATETIME,
  LongBreak            DATETIME,
  ShowMess             BIT,
  CustMess             TEXT,
  PicMess              TEXT,
  OtherActions         BIT,
  Actions              TEXT,
  EnableTotalTime      BIT,
  TotalTime            DATETIME,
  EnableWeek           BIT,
  DisabledFileTypes    LONGTEXT,
  TotalWeek            TEXT,
  EnableBonus          BIT,
  TimeForBonus         DATETIME,
  EnableFolder         BIT,
  DisabledFolders      LONGTEXT,
  DisabledFiles        TEXT,
  OtherFileOPer        BIT,
  EnableProgs          BIT,
  EnabledProgs         LONGTEXT,
  DisabledProgs        LONGTEXT,
  EnableInet           BIT,
  EnableContentFilter  BIT,
  InetContent          TEXT,
  EnabledSites         LONGTEXT,
  DisabledSites        LONGTEXT,
  AllowOnlySites       BIT,
  ProgsForInet         LONGTEXT,
  EnableTrafLimits     BIT,
  TrafLimit            DOUBLE,
  EnableInetTime       BIT,
  InetTimeBegin        DATETIME,
  InetTimeEnd          DATETIME,
  DisableTaskMan       BIT,
  DisableMSCONFIG      BIT,
  DisableCP            BIT,
  DisableTaskbar       BIT,
  DisableRegedit       BIT,
  DisableRun           BIT,
  LockUSB              BIT,
  LockDesktop          BIT,
  LockScreen           BIT,
  LockCD               BIT
);

-- The account name is the key of a row.
CREATE UNIQUE INDEX Users_Names ON Users ([Names]);
